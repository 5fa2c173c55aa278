/*
 * Converts text from a named character set to UTF-8 with iconv, passing the input through a fixed
 * 4096-byte buffer and appending each filled stretch to the result.
 */
#include "platform/text/charset.hpp"

#include <iconv.h>

#include <cerrno>

#include "base/utf8.hpp"

namespace hub::platform {

std::optional<std::string> convert_to_utf8(std::string_view bytes, std::string_view charset) {
    const std::string label(charset);
    // iconv_open returns (iconv_t)-1 for a label it does not know, and that is the only case that
    // gives no result.
    iconv_t cd = iconv_open("UTF-8", label.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;

    std::string out;
    std::string in(bytes);
    char* src = in.data();
    std::size_t src_left = in.size();
    char buffer[4096];
    while (src_left > 0) {
        char* dst = buffer;
        std::size_t dst_left = sizeof buffer;
        const std::size_t done = iconv(cd, &src, &src_left, &dst, &dst_left);
        // iconv moves dst past what it wrote even when it stops early, so the filled part is kept
        // before the return value is looked at.
        out.append(buffer, static_cast<std::size_t>(dst - buffer));
        if (done != static_cast<std::size_t>(-1)) break;
        // E2BIG only means the buffer is full: the loop empties it and carries on from src.
        if (errno == E2BIG) continue;
        // An invalid or cut-off sequence: replace one byte and go on.
        out += UTF8_REPLACEMENT;
        ++src;
        --src_left;
        // Resets the converter's shift state so the byte after the skipped one starts afresh; "a",
        // 0xFF, "b" read as UTF-8 gives "a", U+FFFD, "b".
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    iconv_close(cd);
    return out;
}

}  // namespace hub::platform
