#pragma once
// ASCII case folding for names and protocol text, where locale rules must never apply: only
// A-Z change, every other byte (UTF-8 sequences included) stays as it is.

#include <string>
#include <string_view>

namespace hub {

constexpr char ascii_lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string ascii_lower(std::string_view text);

}  // namespace hub
