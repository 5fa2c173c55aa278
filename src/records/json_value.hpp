#pragma once
// An already parsed JSON value. Only command arguments arrive this way: the command layer parses
// the invocation's argument object once and hands each argument's value to its reader.

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "records/describe.hpp"
#include "records/read_error.hpp"

namespace hub::records {

struct JsonValue;
using JsonArray = std::vector<JsonValue>;
// Members in first-seen order; a repeated key keeps the later value.
using JsonObject = std::vector<std::pair<std::string, JsonValue>>;

struct JsonValue {
    std::variant<std::monostate, bool, Number, std::string, JsonArray, JsonObject> data;

    bool is_null() const { return std::holds_alternative<std::monostate>(data); }
    const std::string* as_string() const { return std::get_if<std::string>(&data); }
    const bool* as_bool() const { return std::get_if<bool>(&data); }
    const Number* as_number() const { return std::get_if<Number>(&data); }
    const JsonObject* as_object() const { return std::get_if<JsonObject>(&data); }
    const JsonArray* as_array() const { return std::get_if<JsonArray>(&data); }
    // The member under key, or null when this is not an object or has no such member.
    const JsonValue* find(std::string_view key) const;
};

// Reads one whole text as a value tree.
[[nodiscard]] ReadResult<JsonValue> parse_value(std::string_view text);

// How a read error names a value it met ("integer `7`", "map", ...).
std::string describe_value(const JsonValue& value);

// Readers of argument values; their errors carry no place, since no text stands behind a value.
[[nodiscard]] ReadResult<std::string> string_from_value(const JsonValue& value);
[[nodiscard]] ReadResult<bool> bool_from_value(const JsonValue& value);

}  // namespace hub::records
