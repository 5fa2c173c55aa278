/*
 * Turns parsed JSON numbers and variant names into the integer and enumeration values that the
 * codecs in field_table.hpp ask for. An integer codec calls read_number_for to parse whatever
 * number is there, then the number_to overload for its type to check that number against the
 * type's range. Range and type errors are built without a position and are then stamped with the
 * reader's current offset, just past the number. read_variant_index accepts a variant either as a
 * bare string or as a one-key object whose value is null, and yields its index in the names table.
 */
#include "records/field_table.hpp"

#include <limits>

#include "base/try.hpp"

namespace hub::records {

// Only a minus sign or a digit can start a number, and the minus is taken here because
// parse_number(false) expects it already eaten; anything else is consumed and reported as an
// invalid type against the expected name.
ReadResult<Number> read_number_for(JsonReader& r, std::string_view expected) {
    auto p = r.peek_ws();
    if (!p) return std::unexpected(r.peek_error(syntax::EOF_VALUE));
    if (*p == '-') {
        r.eat();
        return r.parse_number(false);
    }
    if (*p >= '0' && *p <= '9') return r.parse_number(true);
    return std::unexpected(r.peek_invalid_type(expected));
}

namespace {
ReadStatus out_of_range(JsonReader& r, const Number& n, std::string_view expected) {
    return std::unexpected(r.fix(ReadError{invalid_value(met::number(n), expected)}));
}
ReadStatus wrong_type(JsonReader& r, const Number& n, std::string_view expected) {
    return std::unexpected(r.fix(ReadError{invalid_type(met::number(n), expected)}));
}
}  // namespace

// A float such as 1.0 is refused as the wrong type even when it is whole, and any negative number
// is refused as out of range.
ReadStatus number_to(JsonReader& r, const Number& n, std::uint64_t& out) {
    switch (n.kind) {
        case Number::Kind::Unsigned:
            out = n.u;
            return {};
        case Number::Kind::Negative:
            return out_of_range(r, n, "u64");
        case Number::Kind::Float:
            return wrong_type(r, n, "u64");
    }
    return {};
}

ReadStatus number_to(JsonReader& r, const Number& n, std::uint32_t& out) {
    switch (n.kind) {
        case Number::Kind::Unsigned:
            // For example 4294967296 is one past the u32 maximum and is refused as an invalid
            // value, while 4294967295 fits.
            if (n.u > std::numeric_limits<std::uint32_t>::max()) return out_of_range(r, n, "u32");
            out = static_cast<std::uint32_t>(n.u);
            return {};
        case Number::Kind::Negative:
            return out_of_range(r, n, "u32");
        case Number::Kind::Float:
            return wrong_type(r, n, "u32");
    }
    return {};
}

ReadStatus number_to(JsonReader& r, const Number& n, std::int64_t& out) {
    switch (n.kind) {
        case Number::Kind::Unsigned:
            // 9223372036854775808 is one past the i64 maximum and is refused; a Negative number
            // always fits, since parse_tail gives that kind only inside the signed range.
            if (n.u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
                return out_of_range(r, n, "i64");
            out = static_cast<std::int64_t>(n.u);
            return {};
        case Number::Kind::Negative:
            out = n.i;
            return {};
        case Number::Kind::Float:
            return wrong_type(r, n, "i64");
    }
    return {};
}

namespace {
// A linear search by exact bytes, so case matters; the unknown-variant error lists every accepted
// name.
ReadResult<std::size_t> match_variant(JsonReader& r, std::string_view name,
                                      std::span<const std::string_view> names) {
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i].size() == name.size() && names[i] == name) return i;
    return std::unexpected(r.fix(ReadError{unknown_variant(name, names)}));
}

// Reads the variant's name at a quote that has been seen but not taken.
ReadResult<std::size_t> read_variant_name(JsonReader& r, std::span<const std::string_view> names) {
    r.eat();
    return match_variant(r, HUB_TRY(r.parse_str()), names);
}
}  // namespace

ReadResult<std::size_t> read_variant_index(JsonReader& r, std::span<const std::string_view> names) {
    auto p = r.peek_ws();
    if (!p) return std::unexpected(r.peek_error(syntax::EOF_VALUE));
    if (*p == '"') return read_variant_name(r, names);
    if (*p != '{') return std::unexpected(r.peek_error(syntax::EXPECTED_VALUE));

    // The one-key form: {"name": null}.
    HUB_TRY(r.enter());
    r.eat();
    auto key = r.peek_ws();
    if (!key) return std::unexpected(r.peek_error(syntax::EOF_OBJECT));
    // An empty object names no variant: the value is missing, as serde words it.
    if (*key == '}') return std::unexpected(r.peek_error(syntax::EXPECTED_VALUE));
    if (*key != '"') return std::unexpected(r.peek_error(syntax::KEY_MUST_BE_STRING));
    const std::size_t index = HUB_TRY(read_variant_name(r, names));
    HUB_TRY(r.parse_object_colon());
    auto q = r.peek_ws();
    if (!q) return std::unexpected(r.peek_error(syntax::EOF_VALUE));
    // The variant carries no data, so only null is accepted; any other value is reported as an
    // invalid type against "unit".
    if (*q != 'n') return std::unexpected(r.peek_invalid_type("unit"));
    r.eat();
    HUB_TRY(r.parse_ident("ull"));
    r.leave();
    // Only one key is allowed, so a comma after the null, as in {"dark":null,"light":null}, is an
    // error here.
    auto close = r.peek_ws();
    if (!close) return std::unexpected(r.error(syntax::EOF_OBJECT));
    if (*close != '}') return std::unexpected(r.error(syntax::EXPECTED_VALUE));
    r.eat();
    return index;
}

}  // namespace hub::records
