#include "preferences/app_folders.hpp"

#include "platform/environment/known_folders.hpp"

namespace hub::preferences {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view NO_HOME = "the home folder could not be found";

std::expected<fs::path, std::string> known(std::optional<fs::path> folder) {
    if (!folder) return std::unexpected(std::string(NO_HOME));
    return std::move(*folder);
}

std::expected<fs::path, std::string> user_config_folder() { return known(platform::user_config_folder()); }

std::expected<fs::path, std::string> user_data_folder() { return known(platform::user_data_folder()); }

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
    if (auto value = platform::environment_variable(name)) {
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
