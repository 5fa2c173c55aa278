#include "http/url_parts.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <memory>

#include "http/http_client.hpp"

namespace hub::http {

namespace {
struct UrlFree {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

std::optional<std::string> part(CURLU* url, CURLUPart which) {
    char* text = nullptr;
    if (curl_url_get(url, which, &text, 0) != CURLUE_OK || !text) return std::nullopt;
    std::string out(text);
    curl_free(text);
    return out;
}
}  // namespace

std::optional<UrlParts> parse_url(std::string_view text) {
    std::unique_ptr<CURLU, UrlFree> url(curl_url());
    if (!url) return std::nullopt;
    // libcurl reads a C string: an address with a NUL in it is not the address it would fetch.
    if (text.find('\0') != std::string_view::npos) return std::nullopt;
    const std::string copy(text);
    if (curl_url_set(url.get(), CURLUPART_URL, copy.c_str(), 0) != CURLUE_OK) return std::nullopt;
    auto scheme = part(url.get(), CURLUPART_SCHEME);
    auto host = part(url.get(), CURLUPART_HOST);
    if (!scheme || !host) return std::nullopt;
    return UrlParts{std::move(*scheme), std::move(*host), part(url.get(), CURLUPART_PORT)};
}

std::optional<std::string> url_host(const std::string& url) {
    auto parts = parse_url(url);
    if (!parts || parts->host.empty()) return std::nullopt;
    return std::move(parts->host);
}

std::string address_for_message(std::string_view url) {
    const std::string_view address = url.substr(0, url.find_first_of("?#"));
    // The authority runs from after the scheme's "://" (the start, without one) to the path.
    const std::size_t scheme_end = address.find("://");
    const std::size_t authority =
        scheme_end == std::string_view::npos || scheme_end > address.find('/') ? 0 : scheme_end + 3;
    const std::size_t path = std::min(address.find('/', authority), address.size());
    // Everything up to the last "@" is user information, however a parser splits it.
    const std::size_t at = address.substr(authority, path - authority).rfind('@');
    if (at == std::string_view::npos) return std::string(address);
    return std::string(address.substr(0, authority)) +
           std::string(address.substr(authority + at + 1));
}

}  // namespace hub::http
