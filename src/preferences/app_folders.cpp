#include "preferences/app_folders.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace hub::preferences {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view NO_HOME = "the home folder could not be found";

std::optional<std::string> variable(const char* name) {
    const char* value = std::getenv(name);
    if (!value) return std::nullopt;
    return std::string(value);
}

std::expected<fs::path, std::string> home_folder() {
    if (auto home = variable("HOME"); home && !home->empty()) return fs::path(*home);
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_dir && *found->pw_dir)
        return fs::path(found->pw_dir);
    return std::unexpected(std::string(NO_HOME));
}

// An XDG base folder: the variable when it holds an absolute path, else the folder under home.
std::expected<fs::path, std::string> xdg_folder(const char* name, const char* under_home) {
    if (auto value = variable(name); value && fs::path(*value).is_absolute())
        return fs::path(*value);
    auto home = home_folder();
    if (!home) return home;
    return *home / under_home;
}

std::expected<fs::path, std::string> user_config_folder() {
    return xdg_folder("XDG_CONFIG_HOME", ".config");
}

std::expected<fs::path, std::string> user_data_folder() {
    return xdg_folder("XDG_DATA_HOME", ".local/share");
}

}  // namespace

std::expected<fs::path, std::string> app_data_folder() {
    auto base = user_config_folder();
    if (!base) return base;
    return *base / APP_IDENTIFIER;
}

std::expected<fs::path, std::string> app_local_data_folder() {
    auto base = user_data_folder();
    if (!base) return base;
    return *base / APP_IDENTIFIER;
}

std::optional<fs::path> variable_folder(std::string_view name) {
    const std::string key(name);
    if (auto value = variable(key.c_str())) {
        if (value->empty()) return std::nullopt;
        return fs::path(*value);
    }
    std::expected<fs::path, std::string> standin = std::unexpected(std::string());
    if (name == "APPDATA")
        standin = user_config_folder();
    else if (name == "LOCALAPPDATA")
        standin = user_data_folder();
    if (!standin) return std::nullopt;
    return *standin;
}

Result<fs::path> env_folder(std::string_view name) {
    if (auto folder = variable_folder(name)) return *folder;
    return std::unexpected(internal_error("no " + std::string(name) + " directory"));
}

}  // namespace hub::preferences
