#pragma once
// An address as libcurl itself reads it: what a transfer of that address would connect to.

#include <optional>
#include <string>
#include <string_view>

namespace hub::http {

struct UrlParts {
    std::string scheme;
    // As written in the address (letter case kept), after libcurl's own decoding.
    std::string host;
    // Only when the address names one, also when it is the scheme's default.
    std::optional<std::string> port;
};

// Nothing when libcurl refuses the address.
std::optional<UrlParts> parse_url(std::string_view text);

// The host of `url` as libcurl itself reads it; nothing when it reads no host there.
std::optional<std::string> url_host(const std::string& url);

// What a message shows of an address libcurl does not read: none of its text.
inline constexpr std::string_view UNREADABLE_ADDRESS = "unreadable address";

// What a message may show of an address: the address a request is sent to (libcurl's reading,
// without user information, which may hold a password), without its query and fragment (a
// signed link's token), as libcurl writes it; UNREADABLE_ADDRESS where libcurl reads none. The
// one wording of an address for every message.
std::string address_for_message(std::string_view url);

}  // namespace hub::http
