/*
 * Trims leading and trailing Unicode white space and returns a view into the input. It decodes
 * forward from the start and backward from the end with the shared UTF-8 decoder. Each side stops
 * at the first character that is not white space or is not well formed.
 */
#include "base/white_space.hpp"

#include <cstddef>

#include "base/utf8.hpp"

namespace hub {

namespace {

struct Decoded {
    char32_t code_point;
    std::size_t length;  // 0: not a well-formed sequence
};

bool continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

Decoded decode_at(std::string_view s, std::size_t i) {
    const Utf8Step step = decode_utf8(s.substr(i));
    if (!step.valid) return {0, 0};
    return {step.code_point, step.length};
}

// Start of the code point that ends just before `end`.
std::size_t previous_start(std::string_view s, std::size_t end) {
    std::size_t i = end - 1;
    while (i > 0 && end - i < 4 && continuation(static_cast<unsigned char>(s[i]))) --i;
    return i;
}

}  // namespace

bool is_unicode_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

std::string_view trim_unicode_white_space(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        const Decoded d = decode_at(text, begin);
        if (d.length == 0 || !is_unicode_white_space(d.code_point)) break;
        begin += d.length;
    }
    std::size_t end = text.size();
    while (end > begin) {
        const std::size_t start = previous_start(text, end);
        const Decoded d = decode_at(text, start);
        // The decoded length must reach exactly to end, so a stray continuation byte stops the
        // trimming.
        if (d.length != end - start || !is_unicode_white_space(d.code_point)) break;
        end = start;
    }
    return text.substr(begin, end - begin);
}

}  // namespace hub
