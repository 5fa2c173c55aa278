#pragma once
// Where the application's folders are: the roaming and local application-data folders named by
// the application identifier, and the folders named by APPDATA and LOCALAPPDATA. On this desktop
// the XDG folders stand in for the Windows known folders when those variables are unset, and
// content and plug-ins default to where Linux keeps them.

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/app_identifier.hpp"
#include "base/hub_error.hpp"

namespace hub::preferences {

// The roaming application data folder (settings.json, installed.json);
// "no application data directory: {}" when the desktop names none.
[[nodiscard]] Result<std::filesystem::path> app_data_folder();
// The local application data folder (the default download folder lives here);
// "no cache directory: {}" when the desktop names none.
[[nodiscard]] Result<std::filesystem::path> app_local_data_folder();

// The folder an environment variable names: its value when set and not empty, nothing when set
// but empty, the desktop's stand-in when unset (nothing when there is none).
std::optional<std::filesystem::path> variable_folder(std::string_view name);

// A default folder under a Windows variable: its value joined with `windows_tail` when the
// variable is set ("no {name} directory" when it is empty). Unset, as on Linux, the folder where
// Linux keeps such things (the same error when there is none).
[[nodiscard]] Result<std::filesystem::path> default_folder_under(
    std::string_view name, const std::filesystem::path& windows_tail,
    const std::optional<std::filesystem::path>& linux_folder);

// Where Linux keeps content (the XDG data folder, not the configuration folder) and per-user
// VST3 plug-ins (~/.vst3, where Linux hosts look); nothing without a home folder.
std::optional<std::filesystem::path> linux_content_folder();
std::optional<std::filesystem::path> linux_plugin_folder();

}  // namespace hub::preferences
