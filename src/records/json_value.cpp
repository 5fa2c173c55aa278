/*
 * Builds a JsonValue tree from one text and reads typed argument values back out of it.
 * parse_value takes container counts from the whole text, then read_value recurses front to back
 * through the reader's framing loops, one call per value, and the text must end after that value.
 * describe_value and the from_value readers name a mismatched value in an invalid-type error.
 */
#include "records/json_value.hpp"

#include "base/try.hpp"
#include "records/container_sizes.hpp"
#include "records/json_reader.hpp"
#include "records/object_members.hpp"

namespace hub::records {

// A linear scan that returns the first member named key.
const JsonValue* JsonValue::find(std::string_view key) const {
    const auto* object = as_object();
    if (!object) return nullptr;
    for (const auto& [name, value] : *object)
        if (name == key) return &value;
    return nullptr;
}

namespace {

// Chooses the value's kind by its first byte after white space; a literal's first byte is taken
// here and the rest is checked by parse_ident.
ReadResult<JsonValue> read_value(JsonReader& r, ContainerSizes& sizes) {
    auto p = r.peek_ws();
    if (!p) return std::unexpected(r.peek_error(syntax::EOF_VALUE));
    JsonValue out;
    switch (*p) {
        case 'n':
            r.eat();
            // parse_ident's error has no place yet, so fix gives it the place of the last byte
            // taken.
            if (auto s = r.parse_ident("ull"); !s) return std::unexpected(r.fix(s.error()));
            return out;
        case 't':
        case 'f':
            r.eat();
            if (auto s = r.parse_ident(*p == 't' ? "rue" : "alse"); !s)
                return std::unexpected(r.fix(s.error()));
            // The peeked byte still sits in p, so this is true only for 't'.
            out.data = *p == 't';
            return out;
        case '"': {
            r.eat();
            // The view lasts only until the next string is read, so it is copied now.
            out.data = std::string(HUB_TRY(r.parse_str()));
            return out;
        }
        case '[': {
            JsonArray items;
            // Each container takes the next count in the order containers open, which is the order
            // this recursion reaches them.
            items.reserve(sizes.next());
            HUB_TRY(r.read_elements([&]() -> ReadStatus {
                items.push_back(HUB_TRY(read_value(r, sizes)));
                return {};
            }));
            out.data = std::move(items);
            return out;
        }
        case '{': {
            ObjectMembers members(sizes.next());
            HUB_TRY(r.read_members([&](std::string_view key) -> ReadStatus {
                // Placed first: the key's view lasts only until the value's first string is read.
                JsonValue& value = members.value_for(key);
                value = HUB_TRY(read_value(r, sizes));
                return {};
            }));
            out.data = members.take();
            return out;
        }
        default:
            // Only a minus sign or a digit starts a number; a byte such as '+' or '.' is reported
            // as no value.
            if (*p == '-' || (*p >= '0' && *p <= '9')) {
                out.data = HUB_TRY(r.parse_any_number());
                return out;
            }
            return std::unexpected(r.peek_error(syntax::EXPECTED_VALUE));
    }
}

}  // namespace

ReadResult<JsonValue> parse_value(std::string_view text) {
    ContainerSizes sizes = ContainerSizes::of(text);
    JsonReader r(text);
    // Anything but white space after the value fails here, as in "1 2".
    JsonValue value = HUB_TRY(read_value(r, sizes));
    HUB_TRY(r.end());
    return value;
}

std::string describe_value(const JsonValue& value) {
    struct Describe {
        std::string operator()(std::monostate) const { return std::string(met::NUL); }
        std::string operator()(bool b) const { return met::boolean(b); }
        std::string operator()(const Number& n) const { return met::number(n); }
        std::string operator()(const std::string& s) const { return met::string(s); }
        std::string operator()(const JsonArray&) const { return std::string(met::SEQUENCE); }
        std::string operator()(const JsonObject&) const { return std::string(met::MAP); }
    };
    return std::visit(Describe{}, value.data);
}

ReadResult<std::string> string_from_value(const JsonValue& value) {
    if (const auto* s = value.as_string()) return *s;
    // This error has no place, since a value has no text behind it.
    return std::unexpected(ReadError{invalid_type(describe_value(value), "a string")});
}

ReadResult<bool> bool_from_value(const JsonValue& value) {
    if (const auto* b = value.as_bool()) return *b;
    return std::unexpected(ReadError{invalid_type(describe_value(value), "a boolean")});
}

}  // namespace hub::records
