/*
 * Converts paths to UTF-8 text for messages, and creates folders with their parents, reporting
 * failure as an internal error.
 */
#include "base/paths.hpp"

#include "base/utf8.hpp"

namespace hub {

namespace fs = std::filesystem;

std::string path_text(const fs::path& path) { return utf8_lossy(path.native()); }

Status create_folder(const fs::path& folder) {
    std::error_code error;
    // A folder that already exists sets no error, so it passes.
    fs::create_directories(folder, error);
    if (error)
        return std::unexpected(internal_error("could not create " + path_text(folder) + ": " +
                                              describe_error_code(error)));
    return {};
}

}  // namespace hub
