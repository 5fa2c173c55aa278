#pragma once
// Folder work shared by the preference files: paths turned into text, folders created.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "base/hub_error.hpp"

namespace hub::preferences {

// A path as UTF-8 text; bytes that are not UTF-8 become U+FFFD.
std::string path_text(const std::filesystem::path& path);

// Creates a folder with its parents; "could not create {}: {}" on failure.
Status create_folder(const std::filesystem::path& folder);

}  // namespace hub::preferences
