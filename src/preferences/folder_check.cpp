#include "preferences/folder_check.hpp"

#include "base/paths.hpp"
#include "base/utf8.hpp"
#include "platform/environment/known_folders.hpp"
#include "platform/files/owned_file.hpp"

namespace hub::preferences {

namespace fs = std::filesystem;

fs::path write_test_file(const fs::path& folder) {
    return folder / (std::string(WRITE_TEST_PREFIX) + std::to_string(platform::process_id()));
}

Status validate_folder(const fs::path& folder) {
    // A path that is not UTF-8 could not be stored as the same folder: settings.json holds text.
    if (!folder.is_absolute() || !hub::is_valid_utf8(folder.native()))
        return std::unexpected(internal_error(std::string(FOLDER_NOT_USABLE)));

    std::error_code created;
    fs::create_directories(folder, created);
    if (created)
        return std::unexpected(
            internal_error(path_text(folder) + " cannot be used: " + describe_error_code(created)));

    // Never follow a link planted under the test file's name (it would truncate whatever it names),
    // and never wait on a pipe; a leftover regular file of this name is our own.
    if (auto written = platform::write_test(write_test_file(folder)); !written)
        return std::unexpected(
            internal_error(path_text(folder) + " is not writable: " + written.error().description));
    return {};
}

}  // namespace hub::preferences
