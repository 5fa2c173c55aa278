/*
 * Reads and writes the preference records. Settings are parsed from a whole text and written back
 * pretty, while the view is written with to_json's default layout. Both enumeration arguments go
 * through one reader that takes either a bare variant name or an object with a single member.
 */
#include "records/preference_records.hpp"

namespace hub::records {

ReadResult<Settings> parse_settings(std::string_view text) { return parse_whole<Settings>(text); }

std::string settings_file_text(const Settings& settings) {
    return to_json(settings, JsonWriter::Layout::Pretty);
}

namespace {
template <IsEnum E>
ReadResult<E> enum_from_value(const JsonValue& value) {
    const auto& names = EnumTraits<E>::names;
    auto by_name = [&](std::string_view name) -> ReadResult<E> {
        if (auto v = enum_variant<E>(name)) return *v;
        return std::unexpected(ReadError{unknown_variant(name, names)});
    };
    // A string names the variant directly. For an object, the key is looked up before the value is
    // checked, so {"X":null} reads like "X". An unknown key fails before a non-null value would,
    // and any other kind of value is a type error.
    if (const auto* s = value.as_string()) return by_name(*s);
    if (const auto* object = value.as_object()) {
        if (object->size() != 1)
            return std::unexpected(ReadError{invalid_value(met::MAP, "map with a single key")});
        const auto& [name, inner] = object->front();
        auto variant = by_name(name);
        if (!variant) return variant;
        if (!inner.is_null())
            return std::unexpected(ReadError{invalid_type(describe_value(inner), "unit")});
        return variant;
    }
    return std::unexpected(ReadError{invalid_type(describe_value(value), "string or map")});
}
}  // namespace

ReadResult<Theme> theme_from_value(const JsonValue& value) { return enum_from_value<Theme>(value); }

ReadResult<Location> location_from_value(const JsonValue& value) {
    return enum_from_value<Location>(value);
}

std::string settings_view_response(const SettingsView& view) { return to_json(view); }

}  // namespace hub::records
