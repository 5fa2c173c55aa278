#pragma once
// An address as libcurl reads it: the one reading that requests are sent to and that messages
// name. Only src/http's own sources use it; the handle travels as libcurl's opaque type, failures
// as libcurl's result numbers.

#include <expected>
#include <memory>
#include <string_view>

struct Curl_URL;

namespace hub::http {

struct AddressFree {
    void operator()(Curl_URL* address) const;
};
using AddressPtr = std::unique_ptr<Curl_URL, AddressFree>;

// libcurl's reading of `url`; a CURLcode when libcurl refuses the address or memory runs out.
[[nodiscard]] std::expected<AddressPtr, int> read_address(std::string_view url);

// What a request is sent to: libcurl's reading with the user information (user, password, login
// options) cleared, which libcurl would otherwise send as an Authorization header of its own.
[[nodiscard]] std::expected<AddressPtr, int> request_address(std::string_view url);

}  // namespace hub::http
