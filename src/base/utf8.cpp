/*
 * Decodes, checks, lossily converts and encodes UTF-8. decode_utf8 is the single decoder: from the
 * lead byte it picks the length and narrows the allowed range of the second byte, refusing
 * overlong forms, surrogates and values above U+10FFFF. is_valid_utf8 and utf8_lossy walk text one
 * decoded step at a time.
 */
#include "base/utf8.hpp"

namespace hub {

Utf8Step decode_utf8(std::string_view s) {
    const auto b = [&](std::size_t i) { return static_cast<std::uint8_t>(s[i]); };
    const std::uint8_t lead = b(0);
    if (lead < 0x80) return {lead, 1, true};
    std::size_t length = 0;
    std::uint8_t low = 0x80, high = 0xBF;
    char32_t cp = 0;
    // Leads C0 and C1 would only start overlong two-byte forms, and F5 and above would exceed
    // U+10FFFF; all of them fall to the else.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        cp = lead & 0x0F;
        // After E0 a second byte below A0 would be overlong, and after ED one above 9F would
        // encode a surrogate; F0 and F4 narrow the range in the same way below.
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        cp = lead & 0x07;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        // An invalid lead or a stray continuation byte takes one byte and becomes one replacement.
        return {0xFFFD, 1, false};
    }
    std::size_t good = 1;
    // The loop also stops at the end of input, so a truncated sequence returns good < length.
    while (good < length && good < s.size()) {
        const std::uint8_t lo = good == 1 ? low : 0x80, hi = good == 1 ? high : 0xBF;
        if (b(good) < lo || b(good) > hi) break;
        cp = (cp << 6) | (b(good) & 0x3F);
        ++good;
    }
    // For E2 82 41, good reaches 2, so two bytes become one U+FFFD and 41 is decoded next.
    if (good != length) return {0xFFFD, good, false};
    return {cp, length, true};
}

bool is_valid_utf8(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        // Plain ASCII runs are the common case: step over eight bytes at a time.
        while (bytes.size() - i >= 8) {
            std::uint64_t chunk;
            __builtin_memcpy(&chunk, bytes.data() + i, 8);
            // Any byte with its high bit set ends the fast path.
            if (chunk & 0x8080808080808080ULL) break;
            i += 8;
        }
        if (i >= bytes.size()) break;
        // Short texts (an object's keys) end in a few ASCII bytes, not worth a decoder's call.
        if (static_cast<unsigned char>(bytes[i]) < 0x80) {
            ++i;
            continue;
        }
        const Utf8Step step = decode_utf8(bytes.substr(i));
        if (!step.valid) return false;
        i += step.length;
    }
    return true;
}

std::string utf8_lossy(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    while (!bytes.empty()) {
        const Utf8Step step = decode_utf8(bytes);
        if (step.valid)
            out.append(bytes.substr(0, step.length));
        else
            out += UTF8_REPLACEMENT;
        // step.length is at least 1, so each pass of the loop shortens bytes.
        bytes.remove_prefix(step.length);
    }
    return out;
}

// The lead byte holds the high bits and each continuation byte six more: U+00E9 gives C3 A9.
void append_utf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

}  // namespace hub
