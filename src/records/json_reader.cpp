/*
 * Reads JSON text by hand for the codecs in field_table.hpp, moving one byte offset through the
 * text. Errors carry a 1-based line and a column computed on demand from an offset: error marks
 * the current offset, and peek_error marks the byte about to be read. A string comes back as a
 * view into the text when it holds no escape, and as a view into a reusable scratch buffer when it
 * does. Numbers are sorted into unsigned, negative and floating kinds, and ignore_value skips a
 * whole value of any depth without building it.
 */
#include "records/json_reader.hpp"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "base/try.hpp"
#include "base/utf8.hpp"

namespace hub::records {

namespace {
bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }

int hex_value(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

std::pair<std::size_t, std::size_t> JsonReader::position_of(std::size_t index) const {
    std::size_t line = 1;
    std::size_t line_start = 0;
    for (std::size_t i = 0; i < index; ++i) {
        if (text_[i] == '\n') {
            ++line;
            line_start = i + 1;
        }
    }
    return {line, index - line_start};
}

ReadError JsonReader::error(std::string message) const {
    auto [line, column] = position_of(pos_);
    return ReadError{std::move(message), line, column};
}

ReadError JsonReader::peek_error(std::string message) const {
    // Uses the offset one past pos_, which for a peeked byte on the same line is that byte's
    // 1-based column; the offset is clamped at the end of the text.
    auto [line, column] = position_of(std::min(text_.size(), pos_ + 1));
    return ReadError{std::move(message), line, column};
}

ReadError JsonReader::fix(ReadError e) const {
    // A line of 0 marks an error built without a position; it gets the current one, and an error
    // that already has a position keeps it.
    if (e.line == 0) {
        auto [line, column] = position_of(pos_);
        e.line = line;
        e.column = column;
    }
    return e;
}

ReadStatus JsonReader::enter() {
    // Each nested value takes one level, and reaching zero fails before any deeper read;
    // read_variant_index gives its level back with leave.
    if (--levels_ == 0) return std::unexpected(peek_error(syntax::RECURSION_LIMIT));
    return {};
}

ReadResult<std::string_view> JsonReader::parse_str() {
    std::size_t start = pos_;
    bool copied = false;
    // The scratch buffer is cleared on every call, so a view into it lasts only until the next
    // parse_str.
    scratch_.clear();
    for (;;) {
        while (pos_ < text_.size()) {
            const auto c = static_cast<unsigned char>(text_[pos_]);
            // Runs over plain bytes until it meets a quote, a backslash or a control byte, so a
            // string without escapes is never copied.
            if (c == '"' || c == '\\' || c < 0x20) break;
            ++pos_;
        }
        if (pos_ == text_.size()) return std::unexpected(error(syntax::EOF_STRING));
        const auto c = static_cast<unsigned char>(text_[pos_]);
        if (c == '"') {
            std::string_view piece = text_.substr(start, pos_ - start);
            ++pos_;
            if (!copied) {
                // Raw bytes are checked as UTF-8 only when the string is complete, so in the
                // copied case a character split around an escape is judged as a whole.
                if (!is_valid_utf8(piece))
                    return std::unexpected(error(syntax::INVALID_CODE_POINT));
                return piece;
            }
            scratch_.append(piece);
            if (!is_valid_utf8(scratch_)) return std::unexpected(error(syntax::INVALID_CODE_POINT));
            return std::string_view(scratch_);
        }
        if (c == '\\') {
            // Everything since the last escape is copied before that escape's own bytes are added.
            scratch_.append(text_.substr(start, pos_ - start));
            copied = true;
            ++pos_;
            HUB_TRY(parse_escape());
            start = pos_;
            continue;
        }
        // pos_ moves past the control byte so the error points just after it.
        ++pos_;
        return std::unexpected(error(syntax::CONTROL_CHARACTER));
    }
}

ReadStatus JsonReader::parse_escape() {
    if (pos_ == text_.size()) return std::unexpected(error(syntax::EOF_STRING));
    const char c = text_[pos_++];
    switch (c) {
        case '"':
            scratch_ += '"';
            break;
        case '\\':
            scratch_ += '\\';
            break;
        case '/':
            scratch_ += '/';
            break;
        case 'b':
            scratch_ += '\b';
            break;
        case 'f':
            scratch_ += '\f';
            break;
        case 'n':
            scratch_ += '\n';
            break;
        case 'r':
            scratch_ += '\r';
            break;
        case 't':
            scratch_ += '\t';
            break;
        case 'u':
            return parse_unicode_escape();
        default:
            return std::unexpected(error(syntax::INVALID_ESCAPE));
    }
    return {};
}

ReadResult<std::uint16_t> JsonReader::decode_hex_escape() {
    // With fewer than four bytes left, pos_ moves to the end and the string is reported as
    // unfinished.
    if (text_.size() - pos_ < 4) {
        pos_ = text_.size();
        return std::unexpected(error(syntax::EOF_STRING));
    }
    std::uint16_t value = 0;
    bool ok = true;
    for (int k = 0; k < 4; ++k) {
        const int v =
            hex_value(static_cast<unsigned char>(text_[pos_ + static_cast<std::size_t>(k)]));
        if (v < 0) ok = false;
        value = static_cast<std::uint16_t>((value << 4) | (v < 0 ? 0 : v));
    }
    pos_ += 4;
    if (!ok) return std::unexpected(error(syntax::INVALID_ESCAPE));
    return value;
}

ReadStatus JsonReader::parse_unicode_escape() {
    const std::uint32_t n = HUB_TRY(decode_hex_escape());
    // A trailing surrogate may not come first.
    if (n >= 0xDC00 && n <= 0xDFFF) return std::unexpected(error(syntax::LONE_LEADING_SURROGATE));
    // Anything outside the surrogate range is a whole code point and goes straight into the buffer
    // as UTF-8.
    if (n < 0xD800 || n > 0xDBFF) {
        append_utf8(scratch_, n);
        return {};
    }
    // A leading surrogate must be followed by an escaped trailing one.
    for (char expected : {'\\', 'u'}) {
        if (pos_ == text_.size()) return std::unexpected(error(syntax::EOF_STRING));
        const bool matches = text_[pos_] == expected;
        ++pos_;
        if (!matches) return std::unexpected(error(syntax::UNEXPECTED_END_OF_HEX));
    }
    const std::uint32_t n2 = HUB_TRY(decode_hex_escape());
    if (n2 < 0xDC00 || n2 > 0xDFFF) return std::unexpected(error(syntax::LONE_LEADING_SURROGATE));
    append_utf8(scratch_, (((n - 0xD800) << 10) | (n2 - 0xDC00)) + 0x10000);
    return {};
}

ReadResult<Number> JsonReader::parse_any_number() {
    const std::size_t start = pos_;
    bool positive = true;
    if (peek() == '-') {
        eat();
        positive = false;
    }
    (void)start;
    return parse_number(positive);
}

ReadResult<Number> JsonReader::parse_number(bool positive) {
    // When positive is false the caller has already taken the '-', so start steps back to include
    // it in any float literal.
    const std::size_t start = positive ? pos_ : pos_ - 1;
    if (pos_ == text_.size()) return std::unexpected(error(syntax::EOF_VALUE));
    const auto c = static_cast<unsigned char>(text_[pos_++]);
    // A leading zero stands alone, so 01 is invalid, while 0, 0.5 and 0e1 go on to the tail.
    if (c == '0') {
        if (auto p = peek(); p && is_digit(*p))
            return std::unexpected(peek_error(syntax::INVALID_NUMBER));
        return parse_tail(positive, 0, start);
    }
    if (c < '1' || c > '9') return std::unexpected(error(syntax::INVALID_NUMBER));
    std::uint64_t significand = c - '0';
    for (;;) {
        auto p = peek();
        if (!p || !is_digit(*p)) return parse_tail(positive, significand, start);
        const std::uint64_t digit = *p - '0';
        // Checks that significand * 10 + digit still fits in 64 bits: 18446744073709551615 fits,
        // and 18446744073709551616 becomes a float.
        if (significand > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) {
            // Too long for 64 bits: the rest is read as a floating-point number.
            while (auto q = peek()) {
                if (!is_digit(*q)) break;
                eat();
            }
            return parse_float(positive, start);
        }
        eat();
        significand = significand * 10 + digit;
    }
}

ReadResult<Number> JsonReader::parse_tail(bool positive, std::uint64_t significand,
                                          std::size_t start) {
    auto p = peek();
    // A fraction or an exponent makes the number a float, which parse_float reads again from
    // start.
    if (p == '.' || p == 'e' || p == 'E') return parse_float(positive, start);
    Number n;
    if (positive) {
        n.kind = Number::Kind::Unsigned;
        n.u = significand;
        return n;
    }
    if (significand == 0) {
        // Minus zero has no fraction and no exponent: the integer 0.
        n.kind = Number::Kind::Unsigned;
        return n;
    }
    // 0 - significand wraps modulo 2^64, and the cast is negative exactly when -significand fits
    // in i64, so -9223372036854775808 gives the i64 minimum and -9223372036854775809 becomes a
    // float.
    const auto negated = static_cast<std::int64_t>(0 - significand);
    if (negated >= 0) {
        // Below the signed range: a floating-point number.
        n.kind = Number::Kind::Float;
        n.f = -static_cast<double>(significand);
        return n;
    }
    n.kind = Number::Kind::Negative;
    n.i = negated;
    return n;
}

ReadStatus JsonReader::scan_decimal() {
    eat();  // the point
    bool digits = false;
    while (auto p = peek()) {
        if (!is_digit(*p)) break;
        eat();
        digits = true;
    }
    // At least one digit must follow the point, so 1. fails, and it is reported as the end of the
    // value when nothing follows.
    if (!digits) {
        if (peek()) return std::unexpected(peek_error(syntax::INVALID_NUMBER));
        return std::unexpected(peek_error(syntax::EOF_VALUE));
    }
    return {};
}

ReadStatus JsonReader::scan_exponent() {
    eat();  // e or E
    // The exponent takes an optional sign and then needs at least one digit, so 1e+ and 1ex both
    // fail.
    if (auto p = peek(); p == '+' || p == '-') eat();
    if (pos_ == text_.size()) return std::unexpected(error(syntax::EOF_VALUE));
    if (!is_digit(static_cast<unsigned char>(text_[pos_++])))
        return std::unexpected(error(syntax::INVALID_NUMBER));
    while (auto p = peek()) {
        if (!is_digit(*p)) break;
        eat();
    }
    return {};
}

ReadResult<Number> JsonReader::parse_float(bool positive, std::size_t start) {
    if (peek() == '.') HUB_TRY(scan_decimal());
    if (auto p = peek(); p == 'e' || p == 'E') HUB_TRY(scan_exponent());
    std::string literal(text_.substr(start, pos_ - start));
    // strtod reads the literal, sign included, and only an infinite result such as 1e400 is
    // refused.
    const double value = std::strtod(literal.c_str(), nullptr);
    if (std::isinf(value)) return std::unexpected(error(syntax::NUMBER_OUT_OF_RANGE));
    Number n;
    n.kind = Number::Kind::Float;
    n.f = positive ? std::fabs(value) : -std::fabs(value);
    return n;
}

// Matches the rest of a keyword byte by byte after its first letter has been taken, for example
// "ull" for null.
ReadStatus JsonReader::parse_ident(std::string_view rest) {
    for (char expected : rest) {
        if (pos_ == text_.size()) return std::unexpected(error(syntax::EOF_VALUE));
        if (text_[pos_++] != expected) return std::unexpected(error(syntax::EXPECTED_IDENT));
    }
    return {};
}

ReadError JsonReader::peek_invalid_type(std::string_view expected) {
    // Consumes a scalar so the message can name what was found: 42 where a string was wanted gives
    // invalid_type with the number 42. A bracket is named without being read, and a scalar that
    // fails to parse yields that syntax error instead.
    const auto c = peek().value_or(0);
    std::string met;
    switch (c) {
        case 'n': {
            eat();
            if (auto s = parse_ident("ull"); !s) return s.error();
            met = met::NUL;
            break;
        }
        case 't':
        case 'f': {
            eat();
            if (auto s = parse_ident(c == 't' ? "rue" : "alse"); !s) return s.error();
            met = met::boolean(c == 't');
            break;
        }
        case '-':
        case '0':
        case '1':
        case '2':
        case '3':
        case '4':
        case '5':
        case '6':
        case '7':
        case '8':
        case '9': {
            auto n = parse_any_number();
            if (!n) return n.error();
            met = met::number(*n);
            break;
        }
        case '"': {
            eat();
            auto s = parse_str();
            if (!s) return s.error();
            met = met::string(*s);
            break;
        }
        case '[':
            met = met::SEQUENCE;
            break;
        case '{':
            met = met::MAP;
            break;
        default:
            return peek_error(syntax::EXPECTED_VALUE);
    }
    return fix(ReadError{invalid_type(met, expected)});
}

ReadStatus JsonReader::parse_object_colon() {
    auto p = peek_ws();
    if (!p) return std::unexpected(peek_error(syntax::EOF_OBJECT));
    if (*p != ':') return std::unexpected(peek_error(syntax::EXPECTED_COLON));
    eat();
    return {};
}

ReadResult<std::optional<std::string_view>> JsonReader::next_key(bool& first) {
    auto p = peek_ws();
    if (!p) return std::unexpected(peek_error(syntax::EOF_OBJECT));
    // The closing brace is left unread, and nullopt ends the caller's loop.
    if (*p == '}') return std::optional<std::string_view>{};
    // first lets the opening key through without a comma and is then cleared; every later key
    // needs a comma, so {"a":1 "b":2} fails.
    if (*p == ',' && !first) {
        eat();
        p = peek_ws();
    } else if (first) {
        first = false;
    } else {
        return std::unexpected(peek_error(syntax::EXPECTED_OBJECT_COMMA));
    }
    if (!p) return std::unexpected(peek_error(syntax::EOF_VALUE));
    if (*p == '"') {
        eat();
        const std::string_view key = HUB_TRY(parse_str());
        return std::optional<std::string_view>{key};
    }
    // A comma straight before the brace, as in {"a":1,}, is a trailing comma.
    if (*p == '}') return std::unexpected(peek_error(syntax::TRAILING_COMMA));
    return std::unexpected(peek_error(syntax::KEY_MUST_BE_STRING));
}

ReadResult<bool> JsonReader::next_element(bool& first) {
    auto p = peek_ws();
    if (!p) return std::unexpected(peek_error(syntax::EOF_LIST));
    // As in next_key, ']' is left unread, and true means an element starts at the cursor.
    if (*p == ']') return false;
    if (*p == ',' && !first) {
        eat();
        p = peek_ws();
    } else if (first) {
        first = false;
    } else {
        return std::unexpected(peek_error(syntax::EXPECTED_LIST_COMMA));
    }
    if (!p) return std::unexpected(peek_error(syntax::EOF_VALUE));
    if (*p == ']') return std::unexpected(peek_error(syntax::TRAILING_COMMA));
    return true;
}

ReadStatus JsonReader::end_map() {
    auto p = peek_ws();
    if (!p) return std::unexpected(peek_error(syntax::EOF_OBJECT));
    if (*p == '}') {
        eat();
        return {};
    }
    // A comma here is a trailing comma; any other byte is text after the last member the caller
    // read.
    if (*p == ',') return std::unexpected(peek_error(syntax::TRAILING_COMMA));
    return std::unexpected(peek_error(syntax::TRAILING_CHARACTERS));
}

ReadStatus JsonReader::end_seq() {
    auto p = peek_ws();
    if (!p) return std::unexpected(peek_error(syntax::EOF_LIST));
    if (*p == ']') {
        eat();
        return {};
    }
    // A comma before ']' is a trailing comma; a comma before a value, or any other byte, means the
    // sequence holds more than the caller read.
    if (*p == ',') {
        eat();
        if (peek_ws() == ']') return std::unexpected(peek_error(syntax::TRAILING_COMMA));
    }
    return std::unexpected(peek_error(syntax::TRAILING_CHARACTERS));
}

ReadStatus JsonReader::end() {
    if (peek_ws()) return std::unexpected(peek_error(syntax::TRAILING_CHARACTERS));
    return {};
}

// Skipping keeps its own stack of open containers, so depth costs no native stack.
ReadStatus JsonReader::ignore_value() {
    // open holds the outer containers still waiting to close; enclosing is the container the
    // reader is directly inside after a value, and is empty at the top.
    std::vector<char> open;
    std::optional<char> enclosing;
    for (;;) {
        auto p = peek_ws();
        if (!p) return std::unexpected(peek_error(syntax::EOF_VALUE));
        std::optional<char> frame;
        switch (*p) {
            case 'n':
                eat();
                HUB_TRY(parse_ident("ull"));
                break;
            case 't':
                eat();
                HUB_TRY(parse_ident("rue"));
                break;
            case 'f':
                eat();
                HUB_TRY(parse_ident("alse"));
                break;
            case '-':
                eat();
                HUB_TRY(ignore_number());
                break;
            case '0':
            case '1':
            case '2':
            case '3':
            case '4':
            case '5':
            case '6':
            case '7':
            case '8':
            case '9':
                HUB_TRY(ignore_number());
                break;
            case '"':
                eat();
                HUB_TRY(ignore_str());
                break;
            case '[':
            case '{':
                // Opening a container pushes the one around it onto open and starts a new frame.
                if (enclosing) open.push_back(*enclosing);
                enclosing.reset();
                eat();
                frame = static_cast<char>(*p);
                break;
            default:
                return std::unexpected(peek_error(syntax::EXPECTED_VALUE));
        }
        bool accept_comma;
        char current;
        // A new frame takes no comma first; after a value inside a container, a comma or that
        // container's closer must follow; a value at the top ends the skip.
        if (frame) {
            accept_comma = false;
            current = *frame;
        } else if (enclosing) {
            accept_comma = true;
            current = *enclosing;
            enclosing.reset();
        } else if (!open.empty()) {
            accept_comma = true;
            current = open.back();
            open.pop_back();
        } else {
            return {};
        }
        // For example, with [1,[2]], after the 2 the inner ']' pops the outer '[', whose own ']'
        // empties the stack and returns.
        for (;;) {
            auto q = peek_ws();
            if (!q) {
                return std::unexpected(
                    peek_error(current == '[' ? syntax::EOF_LIST : syntax::EOF_OBJECT));
            }
            if (*q == ',' && accept_comma) {
                eat();
                break;
            }
            // A closer must match its opener, so [1} fails with a missing list comma.
            const bool closes = (*q == ']' && current == '[') || (*q == '}' && current == '{');
            if (!closes) {
                if (accept_comma) {
                    return std::unexpected(peek_error(current == '['
                                                          ? syntax::EXPECTED_LIST_COMMA
                                                          : syntax::EXPECTED_OBJECT_COMMA));
                }
                break;
            }
            eat();
            if (open.empty()) return {};
            current = open.back();
            open.pop_back();
            accept_comma = true;
        }
        // Inside an object each value is preceded by a key and a colon, which are read here after
        // a comma or an opening brace.
        if (current == '{') {
            auto q = peek_ws();
            if (!q) return std::unexpected(peek_error(syntax::EOF_OBJECT));
            if (*q != '"') return std::unexpected(peek_error(syntax::KEY_MUST_BE_STRING));
            eat();
            HUB_TRY(ignore_str());
            q = peek_ws();
            if (!q) return std::unexpected(peek_error(syntax::EOF_OBJECT));
            if (*q != ':') return std::unexpected(peek_error(syntax::EXPECTED_COLON));
            eat();
        }
        enclosing = current;
    }
}

ReadStatus JsonReader::ignore_str() {
    for (;;) {
        // Like parse_str, it refuses raw control bytes and checks escapes, but it builds no text.
        while (pos_ < text_.size()) {
            const auto c = static_cast<unsigned char>(text_[pos_]);
            if (c == '"' || c == '\\' || c < 0x20) break;
            ++pos_;
        }
        if (pos_ == text_.size()) return std::unexpected(error(syntax::EOF_STRING));
        const char c = text_[pos_];
        if (c == '"') {
            ++pos_;
            return {};
        }
        if (c != '\\') return std::unexpected(error(syntax::CONTROL_CHARACTER));
        ++pos_;
        HUB_TRY(ignore_escape());
    }
}

ReadStatus JsonReader::ignore_escape() {
    if (pos_ == text_.size()) return std::unexpected(error(syntax::EOF_STRING));
    const char c = text_[pos_++];
    switch (c) {
        case '"':
        case '\\':
        case '/':
        case 'b':
        case 'f':
        case 'n':
        case 'r':
        case 't':
            return {};
        case 'u': {
            // Only the four hex digits are checked here, with no surrogate pairing.
            HUB_TRY(decode_hex_escape());
            return {};
        }
        default:
            return std::unexpected(error(syntax::INVALID_ESCAPE));
    }
}

ReadStatus JsonReader::ignore_number() {
    // Called after any '-' has been taken, so an empty rest means there are no digits at all.
    if (pos_ == text_.size()) return std::unexpected(error(syntax::INVALID_NUMBER));
    const auto c = static_cast<unsigned char>(text_[pos_++]);
    if (c == '0') {
        if (auto p = peek(); p && is_digit(*p))
            return std::unexpected(peek_error(syntax::INVALID_NUMBER));
    } else if (c >= '1' && c <= '9') {
        while (auto p = peek()) {
            if (!is_digit(*p)) break;
            eat();
        }
    } else {
        return std::unexpected(error(syntax::INVALID_NUMBER));
    }
    if (peek() == '.') {
        eat();
        bool digits = false;
        while (auto p = peek()) {
            if (!is_digit(*p)) break;
            eat();
            digits = true;
        }
        // As in scan_decimal, a point needs at least one digit after it.
        if (!digits) return std::unexpected(peek_error(syntax::INVALID_NUMBER));
    }
    if (auto p = peek(); p == 'e' || p == 'E') {
        eat();
        if (auto q = peek(); q == '+' || q == '-') eat();
        // The exponent is checked for form only; unlike in parse_float, its size is never held
        // against a range here.
        if (pos_ == text_.size() || !is_digit(static_cast<unsigned char>(text_[pos_++])))
            return std::unexpected(error(syntax::INVALID_NUMBER));
        while (auto q = peek()) {
            if (!is_digit(*q)) break;
            eat();
        }
    }
    return {};
}

}  // namespace hub::records
