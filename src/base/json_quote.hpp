#pragma once
// Text as a JSON string literal: quote, backslash and control characters escaped, the rest as is.

#include <string>
#include <string_view>

namespace hub {

void append_json_string(std::string& out, std::string_view text);
std::string json_string(std::string_view text);

}  // namespace hub
