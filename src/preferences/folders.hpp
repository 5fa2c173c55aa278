#pragma once
// The folders in effect for downloads, plug-ins and content: the one the user chose, when
// settings.json holds one, else the default.

#include <filesystem>

#include "base/hub_error.hpp"
#include "platform/app_services.hpp"
#include "records/enums.hpp"
#include "records/preference_records.hpp"

namespace hub::preferences {

inline constexpr std::string_view STAGING_FOLDER_NAME = "staging";

[[nodiscard]] Result<std::filesystem::path> staging_folder(platform::AppServices& app);
[[nodiscard]] Result<std::filesystem::path> plugin_folder(platform::AppServices& app);
[[nodiscard]] Result<std::filesystem::path> content_folder(platform::AppServices& app);
// The folder operation of a location.
[[nodiscard]] Result<std::filesystem::path> location_folder(platform::AppServices& app,
                                                            records::Location location);

// The download folder in effect, created when missing.
[[nodiscard]] Result<std::filesystem::path> ensure_staging_folder(platform::AppServices& app);

// The folder in effect for a location under already loaded settings.
[[nodiscard]] Result<std::filesystem::path> folder_in_effect(const records::Settings& settings,
                                                             records::Location location);
// The stored field of a location.
const std::optional<std::string>& stored_folder(const records::Settings& settings,
                                                records::Location location);
std::optional<std::string>& stored_folder(records::Settings& settings, records::Location location);

// The preferences as the front end sees them, from one reading of settings.json.
[[nodiscard]] Result<records::SettingsView> settings_view(platform::AppServices& app);

}  // namespace hub::preferences
