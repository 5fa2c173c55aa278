/*
 * Turns reply bytes into UTF-8 text by the charset a Content-Type value names. UTF-8 labels and an
 * empty charset go through the lossy UTF-8 reader, and other labels through the platform's
 * converter. When that conversion fails, the lossy reader is used after all.
 */
#include "http/reply_text.hpp"

#include "base/ascii.hpp"
#include "base/utf8.hpp"
#include "platform/text/charset.hpp"

namespace hub::http {

namespace {

std::string_view trim_blanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// Compares exact lower-case labels, which is the form content_type_charset returns.
bool is_utf8_label(std::string_view charset) {
    return charset.empty() || charset == "utf-8" || charset == "utf8" ||
           charset == "unicode-1-1-utf-8";
}

}  // namespace

// Walks the parameters after each ';', skips those without '=' or with another name, and returns
// the first charset. For text/html; Charset="ISO-8859-1" the key lower-cases to charset and the
// quoted value comes back as iso-8859-1.
std::string content_type_charset(std::string_view content_type) {
    std::size_t at = content_type.find(';');
    while (at != std::string_view::npos) {
        std::string_view rest = content_type.substr(at + 1);
        const std::size_t next = rest.find(';');
        std::string_view param = trim_blanks(rest.substr(0, next));
        at = next == std::string_view::npos ? next : at + 1 + next;
        const std::size_t eq = param.find('=');
        if (eq == std::string_view::npos) continue;
        if (ascii_lower(trim_blanks(param.substr(0, eq))) != "charset") continue;
        std::string_view value = trim_blanks(param.substr(eq + 1));
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        return ascii_lower(value);
    }
    return {};
}

std::string decode_reply_text(std::string_view bytes, std::string_view charset) {
    if (is_utf8_label(charset)) return utf8_lossy(bytes);
    // A character set the system does not know is read as UTF-8.
    if (auto converted = platform::convert_to_utf8(bytes, charset)) return std::move(*converted);
    return utf8_lossy(bytes);
}

}  // namespace hub::http
