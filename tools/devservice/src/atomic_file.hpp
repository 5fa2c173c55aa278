// Files replaced whole: written beside their final name and renamed over it, so that a reader,
// or a later start after a crash, finds the old content or the new one, never half of it.
#pragma once

#include <filesystem>
#include <string_view>

namespace devservice {

bool write_file_atomically(const std::filesystem::path& file, std::string_view content);

}  // namespace devservice
