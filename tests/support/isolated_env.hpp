#pragma once
// The one way tests keep a program (or this process) off the machine's own user folders.

#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace hub::testing {

// Variables that put the home folder, the XDG folders and the Windows stand-in folders under
// `root`: home, config, data, cache, run, roaming (APPDATA) and local (LOCALAPPDATA).
std::map<std::string, std::optional<std::string>> isolated_environment(const std::filesystem::path& root);

}  // namespace hub::testing
