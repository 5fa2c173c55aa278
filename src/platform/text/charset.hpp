#pragma once
// Text in a named character set turned into UTF-8, by the system's converter.

#include <optional>
#include <string>
#include <string_view>

namespace hub::platform {

// `bytes` read as `charset` (a label such as "iso-8859-1") and written as UTF-8; each byte that
// does not convert becomes U+FFFD. Nothing when the system does not know the character set.
std::optional<std::string> convert_to_utf8(std::string_view bytes, std::string_view charset);

}  // namespace hub::platform
