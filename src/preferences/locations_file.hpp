#pragma once
// locations.json under APPDATA/"ZORVA Works": tells the maker's plug-ins, which only read it,
// where the content and plug-in folders in effect are.

#include <filesystem>
#include <string>
#include <system_error>

#include "base/hub_error.hpp"
#include "platform/app_services.hpp"
#include "preferences/preferences_lock.hpp"

namespace hub::preferences {

inline constexpr unsigned LOCATIONS_VERSION = 1;
inline constexpr std::string_view LOCATIONS_FOLDER = "ZORVA Works";
inline constexpr std::string_view LOCATIONS_FILE = "locations.json";
inline constexpr std::string_view NO_APP_DATA = "no application data directory";
inline constexpr std::string_view RECORD_FAILED = "could not record the locations: ";

// The file's text: keys sorted, pretty, no final line feed.
std::string locations_file_text(std::string_view content_dir, std::string_view plugin_dir);

// Rewrites locations.json from the folders in effect. Takes the preferences lock.
[[nodiscard]] Status record_locations(platform::AppServices& app);
// The same, for a caller that already holds the lock.
[[nodiscard]] Status record_locations(platform::AppServices& app, const PreferencesLock& held);

// Removes the temporary copy after a failed move and gives the error to return.
HubError discard_locations_temp(const std::filesystem::path& temp, const std::error_code& error);

}  // namespace hub::preferences
