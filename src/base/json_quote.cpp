/*
 * Writes text as a JSON string literal. Runs of plain bytes are copied with one append each, and
 * only quote, backslash and bytes below 0x20 are escaped.
 */
#include "base/json_quote.hpp"

namespace hub {

void append_json_string(std::string& out, std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    out += '"';
    // run marks where the stretch of plain bytes not yet written begins.
    std::size_t run = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        const char* escape = nullptr;
        switch (c) {
            case '"':
                escape = "\\\"";
                break;
            case '\\':
                escape = "\\\\";
                break;
            case '\b':
                escape = "\\b";
                break;
            case '\t':
                escape = "\\t";
                break;
            case '\n':
                escape = "\\n";
                break;
            case '\f':
                escape = "\\f";
                break;
            case '\r':
                escape = "\\r";
                break;
            default:
                // Bytes 0x20 and above, UTF-8 bytes included, stay in the run; continue skips the
                // flush below.
                if (c >= 0x20) continue;
        }
        out.append(text.substr(run, i - run));
        run = i + 1;
        if (escape) {
            out += escape;
        } else {
            out += "\\u00";
            out += hex[c >> 4];
            out += hex[c & 0xf];
        }
    }
    // This writes the tail after the last escaped byte, or the whole text if nothing needed
    // escaping.
    out.append(text.substr(run));
    out += '"';
}

std::string json_string(std::string_view text) {
    std::string out;
    append_json_string(out, text);
    return out;
}

}  // namespace hub
