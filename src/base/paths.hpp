#pragma once
// Paths as the program shows them, and folders made with their parents.

#include <filesystem>
#include <string>

#include "base/hub_error.hpp"

namespace hub {

// A path as UTF-8 text; bytes that are not UTF-8 become U+FFFD.
std::string path_text(const std::filesystem::path& path);

// Creates a folder with its parents; "could not create {}: {}" on failure.
[[nodiscard]] Status create_folder(const std::filesystem::path& folder);

}  // namespace hub
