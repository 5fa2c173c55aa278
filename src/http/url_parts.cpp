#include "http/url_parts.hpp"

#include <curl/curl.h>

#include "http/curl_address.hpp"

namespace hub::http {

namespace {
std::optional<std::string> part(const AddressPtr& url, CURLUPart which) {
    char* text = nullptr;
    if (curl_url_get(url.get(), which, &text, 0) != CURLUE_OK || !text) return std::nullopt;
    std::string out(text);
    curl_free(text);
    return out;
}
}  // namespace

std::optional<UrlParts> parse_url(std::string_view text) {
    const auto url = read_address(text);
    if (!url) return std::nullopt;
    auto scheme = part(*url, CURLUPART_SCHEME);
    auto host = part(*url, CURLUPART_HOST);
    if (!scheme || !host) return std::nullopt;
    return UrlParts{std::move(*scheme), std::move(*host), part(*url, CURLUPART_PORT)};
}

std::optional<std::string> url_host(const std::string& url) {
    auto parts = parse_url(url);
    if (!parts || parts->host.empty()) return std::nullopt;
    return std::move(parts->host);
}

std::string address_for_message(std::string_view url) {
    // Worded from the parts the request is sent to, never cut from the text: where libcurl reads
    // no address, nothing of the text is known to be free of a password.
    const auto address = request_address(url);
    if (!address) return std::string(UNREADABLE_ADDRESS);
    for (const CURLUPart secret : {CURLUPART_QUERY, CURLUPART_FRAGMENT})
        if (curl_url_set(address->get(), secret, nullptr, 0) != CURLUE_OK)
            return std::string(UNREADABLE_ADDRESS);
    return part(*address, CURLUPART_URL).value_or(std::string(UNREADABLE_ADDRESS));
}

}  // namespace hub::http
