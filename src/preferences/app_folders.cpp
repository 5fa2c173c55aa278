/*
 * Resolves the application's data folders and the folders named by environment variables, falling
 * back to the platform's user folders when a variable is unset. Each helper returns an error or an
 * empty optional when no folder can be found.
 */
#include "preferences/app_folders.hpp"

#include "platform/environment/known_folders.hpp"

namespace hub::preferences {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view NO_HOME = "the home folder could not be found";

// `base` joined with the application's identifier; `what` names the folder when there is none.
Result<fs::path> app_folder(std::optional<fs::path> base, std::string_view what) {
    // The message is `what` followed by NO_HOME, for example "no cache directory: the home folder
    // could not be found".
    if (!base) return std::unexpected(internal_error(std::string(what) + std::string(NO_HOME)));
    return *base / APP_IDENTIFIER;
}

}  // namespace

Result<fs::path> app_data_folder() {
    return app_folder(platform::user_config_folder(), "no application data directory: ");
}

Result<fs::path> app_local_data_folder() {
    return app_folder(platform::user_data_folder(), "no cache directory: ");
}

std::optional<fs::path> variable_folder(std::string_view name) {
    if (auto value = platform::environment_variable(name)) {
        // A set but empty variable counts as no folder instead of falling back.
        if (value->empty()) return std::nullopt;
        return fs::path(*value);
    }
    if (name == "APPDATA") return platform::user_config_folder();
    if (name == "LOCALAPPDATA") return platform::user_data_folder();
    return std::nullopt;
}

Result<fs::path> default_folder_under(std::string_view name, const fs::path& windows_tail,
                                      const std::optional<fs::path>& linux_folder) {
    std::optional<fs::path> folder = linux_folder;
    // Only whether the variable is set picks the branch. A set but empty variable gives no folder
    // and the error below, not the Linux default.
    if (platform::environment_variable(name)) {
        folder = variable_folder(name);
        if (folder) *folder /= windows_tail;
    }
    if (!folder) return std::unexpected(internal_error("no " + std::string(name) + " directory"));
    return *folder;
}

std::optional<fs::path> linux_content_folder() {
    auto data = platform::user_data_folder();
    if (!data) return std::nullopt;
    return *data / "ZORVA Works" / "Content";
}

std::optional<fs::path> linux_plugin_folder() {
    auto home = platform::home_folder();
    if (!home) return std::nullopt;
    return *home / ".vst3";
}

}  // namespace hub::preferences
