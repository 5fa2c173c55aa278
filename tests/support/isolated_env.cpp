/*
 * Maps each home and per-user folder variable, Unix and Windows alike, to a subfolder under root,
 * for example XDG_CACHE_HOME to root/cache; every entry holds a value, and nothing here creates
 * the folders.
 */
#include "support/isolated_env.hpp"

namespace hub::testing {

std::map<std::string, std::optional<std::string>> isolated_environment(const std::filesystem::path& root) {
    const auto under = [&](const char* name) { return std::optional<std::string>((root / name).string()); };
    return {{"HOME", under("home")},           {"XDG_CONFIG_HOME", under("config")},
            {"XDG_DATA_HOME", under("data")},  {"XDG_CACHE_HOME", under("cache")},
            {"XDG_RUNTIME_DIR", under("run")}, {"APPDATA", under("roaming")},
            {"LOCALAPPDATA", under("local")}};
}

}  // namespace hub::testing
