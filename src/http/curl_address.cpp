#include "http/curl_address.hpp"

#include <curl/curl.h>

#include <string>

#include "base/try.hpp"

namespace hub::http {

void AddressFree::operator()(Curl_URL* address) const { curl_url_cleanup(address); }

std::expected<AddressPtr, int> read_address(std::string_view url) {
    // libcurl reads a C string: an address with a NUL in it is not the address it would fetch.
    if (url.find('\0') != std::string_view::npos) return std::unexpected(CURLE_URL_MALFORMAT);
    AddressPtr address(curl_url());
    if (!address) return std::unexpected(CURLE_OUT_OF_MEMORY);
    const std::string text(url);
    if (curl_url_set(address.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK)
        return std::unexpected(CURLE_URL_MALFORMAT);
    return address;
}

std::expected<AddressPtr, int> request_address(std::string_view url) {
    AddressPtr address = HUB_TRY(read_address(url));
    for (const CURLUPart part : {CURLUPART_USER, CURLUPART_PASSWORD, CURLUPART_OPTIONS})
        if (curl_url_set(address.get(), part, nullptr, 0) != CURLUE_OK)
            return std::unexpected(CURLE_URL_MALFORMAT);
    return address;
}

}  // namespace hub::http
