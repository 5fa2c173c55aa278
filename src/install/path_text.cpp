/*
 * Turns raw path bytes into UTF-8 text, keeping every valid sequence and putting U+FFFD in place
 * of each byte that starts no valid sequence.
 */
#include "install/path_text.hpp"

#include "base/utf8.hpp"

namespace hub::install {

namespace {
// The sequence length implied by a lead byte; continuation bytes, 0xC0, 0xC1 and bytes above 0xF4
// give 0, which lossy_utf8 treats as invalid.
std::size_t sequence_length(unsigned char lead) {
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}
}  // namespace

std::string lossy_utf8(std::string_view bytes) {
    if (is_valid_utf8(bytes)) return std::string(bytes);
    std::string out;
    out.reserve(bytes.size() + 8);
    std::size_t i = 0;
    while (i < bytes.size()) {
        const std::size_t length = sequence_length(static_cast<unsigned char>(bytes[i]));
        // A bad sequence costs one byte at a time, so a three-byte sequence cut short after two
        // bytes gives two U+FFFD.
        if (length != 0 && i + length <= bytes.size() && is_valid_utf8(bytes.substr(i, length))) {
            out.append(bytes.substr(i, length));
            i += length;
        } else {
            append_utf8(out, 0xFFFD);
            ++i;
        }
    }
    return out;
}

}  // namespace hub::install
