#include "platform/files/file_ops.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace hub::platform {

namespace fs = std::filesystem;

namespace {

FileError file_error(const std::error_code& error) {
    return FileError{describe_error_code(error), error == std::errc::no_such_file_or_directory};
}

FileResult<void> checked(const std::error_code& error) {
    if (error) return std::unexpected(file_error(error));
    return {};
}

}  // namespace

FileResult<void> move_no_replace(const fs::path& from, const fs::path& to) {
    // A plain rename would silently replace an empty folder at the target.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0)
        return checked(std::error_code(errno, std::system_category()));
    return {};
}

FileResult<void> remove_file(const fs::path& path) {
    if (::unlink(path.c_str()) != 0) return checked(std::error_code(errno, std::system_category()));
    return {};
}

FileResult<void> remove_empty_folder(const fs::path& path) {
    if (::rmdir(path.c_str()) != 0) return checked(std::error_code(errno, std::system_category()));
    return {};
}

FileResult<void> FileOps::create_folders(const fs::path& folder) {
    std::error_code error;
    fs::create_directories(folder, error);
    return checked(error);
}

FileResult<void> FileOps::copy_file(const fs::path& from, const fs::path& to) {
    std::error_code error;
    fs::copy_file(from, to, fs::copy_options::none, error);
    return checked(error);
}

FileResult<void> FileOps::move(const fs::path& from, const fs::path& to) {
    return move_no_replace(from, to);
}

FileResult<void> FileOps::remove_all(const fs::path& path) {
    std::error_code error;
    fs::remove_all(path, error);
    return checked(error);
}

FileOps& system_file_ops() {
    static FileOps ops;
    return ops;
}

}  // namespace hub::platform
