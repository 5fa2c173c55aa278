#pragma once
// The stored preferences, the preferences as the front end sees them, and the two enumerations
// that arrive as command arguments.

#include <optional>
#include <string>

#include "records/enums.hpp"
#include "records/field_table.hpp"
#include "records/json_value.hpp"

namespace hub::records {

struct Settings {
    Theme theme = Theme::System;
    std::optional<std::string> download_dir;
    std::optional<std::string> plugin_dir;
    std::optional<std::string> content_dir;
};

struct SettingsView {
    Theme theme = Theme::System;
    std::string download_dir;
    std::string plugin_dir;
    std::string content_dir;
    bool locations_are_default = true;
};

template <>
struct RecordTraits<Settings> {
    static constexpr std::string_view name = "Settings";
    static constexpr bool deny_unknown = false;
    static constexpr std::array fields{
        field<&Settings::theme>("theme", FieldKind::Defaulted),
        field<&Settings::download_dir>("download_dir", FieldKind::Defaulted),
        field<&Settings::plugin_dir>("plugin_dir", FieldKind::Defaulted),
        field<&Settings::content_dir>("content_dir", FieldKind::Defaulted),
    };
};

template <>
struct RecordTraits<SettingsView> {
    static constexpr std::string_view name = "SettingsView";
    static constexpr bool deny_unknown = false;
    static constexpr std::array fields{
        field<&SettingsView::theme>("theme"),
        field<&SettingsView::download_dir>("download_dir"),
        field<&SettingsView::plugin_dir>("plugin_dir"),
        field<&SettingsView::content_dir>("content_dir"),
        field<&SettingsView::locations_are_default>("locations_are_default"),
    };
};

[[nodiscard]] ReadResult<Settings> parse_settings(std::string_view text);
// settings.json as the program writes it: pretty, every key, no final line feed.
std::string settings_file_text(const Settings& settings);

// Argument readers: a variant name, or a one-key object whose value is null.
[[nodiscard]] ReadResult<Theme> theme_from_value(const JsonValue& value);
[[nodiscard]] ReadResult<Location> location_from_value(const JsonValue& value);

std::string settings_view_response(const SettingsView& view);

}  // namespace hub::records
