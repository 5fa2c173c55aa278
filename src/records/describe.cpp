/*
 * Builds the text of read errors: the met functions name the value found, and the invalid_,
 * missing_, duplicate_ and unknown_ functions frame it with what was expected. float_text gives
 * the shortest round-trip digits, laid out plainly for moderate magnitudes and in exponent form
 * otherwise.
 */
#include "records/describe.hpp"

#include <charconv>
#include <cmath>

namespace hub::records {

namespace met {

std::string boolean(bool v) { return v ? "boolean `true`" : "boolean `false`"; }

// Only the member that the kind names is read; the others are ignored.
std::string number(const Number& n) {
    switch (n.kind) {
        case Number::Kind::Unsigned:
            return "integer `" + std::to_string(n.u) + "`";
        case Number::Kind::Negative:
            return "integer `" + std::to_string(n.i) + "`";
        case Number::Kind::Float:
            return "floating point `" + float_text(n.f) + "`";
    }
    // Reached only for a kind outside the enumeration, giving empty text.
    return {};
}

// The text as it is: a message quotes what was met, it does not escape it.
std::string string(std::string_view s) { return "string \"" + std::string(s) + "\""; }

std::string float_text(double v) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
    // Shortest round-trip digits, then laid out with a decimal point where that stays short.
    char buf[64];
    // Scientific form with no precision gives the shortest digits that read back as v, such as
    // 1.2345e+03 for 1234.5.
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    std::string_view sci(buf, static_cast<std::size_t>(end - buf));
    std::string sign;
    if (sci.front() == '-') {
        sign = "-";
        sci.remove_prefix(1);
    }
    auto e_pos = sci.find('e');
    std::string digits;
    for (char c : sci.substr(0, e_pos))
        if (c != '.') digits += c;
    int exp10 = 0;
    // The plus sign is skipped because std::from_chars does not accept a leading plus.
    std::from_chars(sci.data() + e_pos + 1 + (sci[e_pos + 1] == '+' ? 1 : 0),
                    sci.data() + sci.size(), exp10);
    const int length = static_cast<int>(digits.size());
    // For 1.2345e+03, digits is 12345 and point is 4, so the second branch writes 1234.5.
    const int point = exp10 + 1;  // digits before the decimal point
    std::string out = sign;
    // A whole number of up to 16 digits: 1e+02 becomes 100.0.
    if (point >= length && point <= 16) {
        out += digits + std::string(static_cast<std::size_t>(point - length), '0') + ".0";
    } else if (point > 0 && point <= 16) {
        out += digits.substr(0, static_cast<std::size_t>(point)) + "." +
               digits.substr(static_cast<std::size_t>(point));
    } else if (point > -5 && point <= 0) {
        out += "0." + std::string(static_cast<std::size_t>(-point), '0') + digits;
    } else if (length == 1) {
        out += digits + "e" + std::to_string(point - 1);
    } else {
        out += digits.substr(0, 1) + "." + digits.substr(1) + "e" + std::to_string(point - 1);
    }
    return out;
}

}  // namespace met

namespace {
// One name is written alone, two are joined by or, three or more form a list such as one of `a`,
// `b`, `c`; the callers below handle the empty list first.
std::string one_of(std::span<const std::string_view> names) {
    auto quoted = [](std::string_view s) { return "`" + std::string(s) + "`"; };
    if (names.size() == 1) return quoted(names[0]);
    if (names.size() == 2) return quoted(names[0]) + " or " + quoted(names[1]);
    std::string out = "one of ";
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i) out += ", ";
        out += quoted(names[i]);
    }
    return out;
}
}  // namespace

std::string invalid_type(std::string_view met, std::string_view expected) {
    return "invalid type: " + std::string(met) + ", expected " + std::string(expected);
}
std::string invalid_value(std::string_view met, std::string_view expected) {
    return "invalid value: " + std::string(met) + ", expected " + std::string(expected);
}
std::string invalid_length(std::size_t position, std::string_view expected) {
    return "invalid length " + std::to_string(position) + ", expected " + std::string(expected);
}
std::string missing_field(std::string_view key) {
    return "missing field `" + std::string(key) + "`";
}
std::string duplicate_field(std::string_view key) {
    return "duplicate field `" + std::string(key) + "`";
}
std::string unknown_field(std::string_view key, std::span<const std::string_view> expected) {
    if (expected.empty()) return "unknown field `" + std::string(key) + "`, there are no fields";
    return "unknown field `" + std::string(key) + "`, expected " + one_of(expected);
}
std::string unknown_variant(std::string_view name, std::span<const std::string_view> expected) {
    if (expected.empty())
        return "unknown variant `" + std::string(name) + "`, there are no variants";
    return "unknown variant `" + std::string(name) + "`, expected " + one_of(expected);
}

}  // namespace hub::records
