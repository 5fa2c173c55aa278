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
    // The user information goes before the query and fragment are cut: a "?" or "#" may stand
    // inside a password.
    const std::size_t scheme_end = url.find("://");
    const std::size_t authority =
        scheme_end == std::string_view::npos || scheme_end > url.find('/') ? 0 : scheme_end + 3;
    // Where libcurl reads the address, its own reading says where the authority ends. Where it
    // does not (a password holding "#", say), the authority runs to the path, and everything up
    // to its last "@" is user information, however a parser would split it.
    const bool read_by_parser = parse_url(url).has_value();
    const std::size_t authority_end =
        std::min(url.find_first_of(read_by_parser ? "/?#" : "/", authority), url.size());
    const std::size_t at = url.substr(authority, authority_end - authority).rfind('@');
    std::string address(url.substr(0, authority));
    address += url.substr(at == std::string_view::npos ? authority : authority + at + 1);
    address.erase(std::min(address.find_first_of("?#", authority), address.size()));
    return address;
}

}  // namespace hub::http
