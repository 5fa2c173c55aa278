#pragma once
// The file work shared by settings.json and locations.json: reading a file whole and folder
// paths turned into text.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "base/hub_error.hpp"

namespace hub::preferences {

// The whole content of a regular file; nothing when it is missing, not a regular file or
// unreadable.
std::optional<std::string> read_whole_file(const std::filesystem::path& path);

// A path as UTF-8 text; bytes that are not UTF-8 become U+FFFD.
std::string path_text(const std::filesystem::path& path);

// Creates a folder with its parents; "could not create {}: {}" on failure.
Status create_folder(const std::filesystem::path& folder);

}  // namespace hub::preferences
