/*
 * Reads environment variables and derives the home, configuration and data folders from them, with
 * the account database as the last resort for home.
 */
#include "platform/environment/known_folders.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace hub::platform {

namespace fs = std::filesystem;

namespace {
std::optional<fs::path> xdg_folder(std::string_view name, const char* under_home) {
    // A relative value such as "cfg" is treated as unset; with XDG_CONFIG_HOME unset and
    // HOME=/home/u the result is /home/u/.config.
    if (auto value = environment_variable(name); value && fs::path(*value).is_absolute())
        return fs::path(*value);
    auto home = home_folder();
    if (!home) return std::nullopt;
    return *home / under_home;
}
}  // namespace

std::optional<std::string> environment_variable(std::string_view name) {
    const std::string key(name);
    const char* value = std::getenv(key.c_str());
    if (!value) return std::nullopt;
    return std::string(value);
}

long process_id() { return static_cast<long>(::getpid()); }

std::optional<fs::path> home_folder() {
    // An empty HOME falls through to the account entry instead of giving an empty path.
    if (auto home = environment_variable("HOME"); home && !home->empty()) return fs::path(*home);
    // An entry that does not fit this buffer makes the lookup fail, and the answer is nothing.
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    // A null result means the user id has no entry; an empty home in that entry also gives
    // nothing.
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_dir && *found->pw_dir)
        return fs::path(found->pw_dir);
    return std::nullopt;
}

std::optional<fs::path> user_config_folder() { return xdg_folder("XDG_CONFIG_HOME", ".config"); }

std::optional<fs::path> user_data_folder() { return xdg_folder("XDG_DATA_HOME", ".local/share"); }

}  // namespace hub::platform
