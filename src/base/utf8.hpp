#pragma once
// The one UTF-8 walker: decoding a sequence, checking text, lossy conversion and encoding.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace hub {

struct Utf8Step {
    char32_t code_point = 0;  // U+FFFD for an ill-formed sequence
    std::size_t length = 0;   // bytes taken, at least 1 for non-empty input
    bool valid = false;
};

// Decodes the sequence at the start of non-empty `bytes`. An ill-formed sequence takes its
// longest well-formed beginning (at least one byte), which one replacement character stands for.
Utf8Step decode_utf8(std::string_view bytes);

bool is_valid_utf8(std::string_view bytes);
// The text with each ill-formed sequence replaced by U+FFFD.
std::string utf8_lossy(std::string_view bytes);
void append_utf8(std::string& out, std::uint32_t code_point);

inline constexpr std::string_view UTF8_REPLACEMENT = "\xEF\xBF\xBD";

}  // namespace hub
