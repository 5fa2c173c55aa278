#pragma once
// Trimming by the Unicode White_Space property, as typed e-mail addresses need.

#include <string_view>

namespace hub {

bool is_unicode_white_space(char32_t c);
// `text` without leading and trailing white space; characters inside stay.
std::string_view trim_unicode_white_space(std::string_view text);

}  // namespace hub
