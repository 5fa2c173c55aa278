#include "preferences/folder_check.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "preferences/owned_files.hpp"
#include "base/utf8.hpp"

namespace hub::preferences {

namespace fs = std::filesystem;

fs::path write_test_file(const fs::path& folder) {
    return folder / (std::string(WRITE_TEST_PREFIX) + std::to_string(::getpid()));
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
    const fs::path test = write_test_file(folder);
    const int fd = ::open(test.c_str(),
                          O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd < 0) {
        const std::error_code error(errno, std::system_category());
        return std::unexpected(
            internal_error(path_text(folder) + " is not writable: " + describe_error_code(error)));
    }
    ::close(fd);
    ::unlink(test.c_str());
    return {};
}

}  // namespace hub::preferences
