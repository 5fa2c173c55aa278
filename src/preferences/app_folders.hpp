#pragma once
// Where the application's folders are: the roaming and local application-data folders named by
// the application identifier, and the folders named by APPDATA and LOCALAPPDATA. On this desktop
// the XDG folders stand in for the Windows known folders when those variables are unset.

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/hub_error.hpp"

namespace hub::preferences {

inline constexpr std::string_view APP_IDENTIFIER = "app.zorvaworks.hub";

// The roaming application data folder (settings.json, installed.json);
// "no application data directory: {}" when the desktop names none.
Result<std::filesystem::path> app_data_folder();
// The local application data folder (the default download folder lives here);
// "no cache directory: {}" when the desktop names none.
Result<std::filesystem::path> app_local_data_folder();

// The folder an environment variable names: its value when set and not empty, nothing when set
// but empty, the desktop's stand-in when unset (nothing when there is none).
std::optional<std::filesystem::path> variable_folder(std::string_view name);

// variable_folder, or "no {name} directory".
Result<std::filesystem::path> env_folder(std::string_view name);

}  // namespace hub::preferences
