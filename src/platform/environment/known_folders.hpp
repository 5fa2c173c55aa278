#pragma once
// Environment variables and the user's known folders, as the system gives them.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace hub::platform {

// The value of an environment variable; nothing when it is not set (an empty value is a value).
std::optional<std::string> environment_variable(std::string_view name);

// This process's id, as the system numbers it.
long process_id();

// The user's home folder: HOME when set and not empty, else the account's own entry.
std::optional<std::filesystem::path> home_folder();

// The user's configuration folder (XDG_CONFIG_HOME when absolute, else ~/.config) and data folder
// (XDG_DATA_HOME when absolute, else ~/.local/share); nothing without a home folder.
std::optional<std::filesystem::path> user_config_folder();
std::optional<std::filesystem::path> user_data_folder();

}  // namespace hub::platform
