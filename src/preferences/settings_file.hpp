#pragma once
// settings.json in the application data folder: read afresh on every use, never cached, and
// written through a sibling temporary file and a rename.

#include <filesystem>

#include "base/hub_error.hpp"
#include "platform/app_services.hpp"
#include "preferences/preferences_lock.hpp"
#include "records/preference_records.hpp"

namespace hub::preferences {

inline constexpr std::string_view SETTINGS_FILE = "settings.json";
inline constexpr std::string_view SAVE_FAILED = "could not save your preferences: ";

// The path of settings.json; creates the application data folder.
[[nodiscard]] Result<std::filesystem::path> settings_path(platform::AppServices& app);

// The stored preferences; the defaults when the file is missing or does not read.
records::Settings load_settings(platform::AppServices& app);

// Replaces settings.json with `settings`. Takes the preferences lock.
[[nodiscard]] Status save_settings(platform::AppServices& app, const records::Settings& settings);
// The same, for a caller that already holds the lock.
[[nodiscard]] Status save_settings(platform::AppServices& app, const records::Settings& settings,
                                   const PreferencesLock& held);

}  // namespace hub::preferences
