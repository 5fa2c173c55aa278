#include "api/account_pages.hpp"

#include <cstdint>

#include "base/try.hpp"
#include "base/utf8.hpp"
#include "hub/build_config.hpp"

namespace hub::api {

namespace {

// Characters shown escaped: controls, separators and spaces other than the blank, invisible
// format characters, private use and non-characters.
bool is_printable(char32_t c) {
    // C0 controls, DEL and the C1 controls.
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return false;
    if (c == 0xA0 || c == 0xAD || c == 0x1680 || (c >= 0x2000 && c <= 0x200F) ||
        (c >= 0x2028 && c <= 0x202F) || (c >= 0x205F && c <= 0x206F) || c == 0x3000 ||
        c == 0xFEFF || (c >= 0xFFF9 && c <= 0xFFFB))
        return false;
    if ((c >= 0x0600 && c <= 0x0605) || c == 0x061C || c == 0x06DD || c == 0x070F || c == 0x180E)
        return false;
    if ((c >= 0xE000 && c <= 0xF8FF) || c >= 0xF0000) return false;
    // The mask catches the last two code points of every plane, e.g. 0xFFFE, 0xFFFF and 0x1FFFE.
    if ((c & 0xFFFE) == 0xFFFE || (c >= 0xFDD0 && c <= 0xFDEF)) return false;
    return true;
}

void append_hex_escape(std::string& out, char32_t c) {
    static constexpr char HEX[] = "0123456789abcdef";
    std::string digits;
    do {
        digits.insert(digits.begin(), HEX[c & 0xF]);
        c >>= 4;
    } while (c);
    out += "\\u{" + digits + "}";
}

}  // namespace

std::string quoted_form(std::string_view text) {
    std::string out = "\"";
    std::size_t i = 0;
    while (i < text.size()) {
        const Utf8Step step = decode_utf8(text.substr(i));
        const std::size_t n = step.length;
        const char32_t c = step.code_point;
        // Bytes of an invalid sequence are never copied; raw then holds UTF8_REPLACEMENT instead.
        const std::string_view raw = step.valid ? text.substr(i, n) : UTF8_REPLACEMENT;
        // The loop relies on every step having a length of at least one to make progress.
        i += n;
        // A matched case ends with continue, so it skips the printable check below.
        switch (c) {
            case '"':
                out += "\\\"";
                continue;
            case '\\':
                out += "\\\\";
                continue;
            case '\t':
                out += "\\t";
                continue;
            case '\r':
                out += "\\r";
                continue;
            case '\n':
                out += "\\n";
                continue;
            case '\0':
                out += "\\0";
                continue;
            default:
                break;
        }
        if (is_printable(c))
            out += raw;
        else
            append_hex_escape(out, c);
    }
    out += '"';
    return out;
}

// Only exact, case-sensitive names match; "account" is the site root itself, with no trailing
// slash.
Result<std::string> account_page_address(std::string_view page) {
    const std::string site(ACCOUNT_SITE_URL);
    if (page == "reset-password") return site + "/reset";
    if (page == "account") return site;
    if (page == "sign-up") return site + "/sign-up";
    // E.g. the page x"y is refused with the message: unknown page "x\"y".
    return std::unexpected(internal_error("unknown page " + quoted_form(page)));
}

Status open_page(platform::AppServices& app, std::string_view page) {
    const std::string address = HUB_TRY(account_page_address(page));
    // The browser-opening failure keeps its message but is reported as an internal error.
    if (auto opened = app.open_url(address); !opened)
        return std::unexpected(internal_error(opened.error().message));
    return {};
}

}  // namespace hub::api
