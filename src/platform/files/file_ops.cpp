/*
 * Carries out the file work of installs. FileOps's virtual methods mostly hand on to FolderHandle,
 * to take_settled_folder_snapshot or to the free functions here, and system_file_ops gives one
 * shared instance for the real file system. Failures from std::filesystem and from raw calls both
 * become a FileError, flagged when the cause is a missing or an existing entry. copy_file opens
 * the source without following a link, makes the target new, copies the bytes, then sets the
 * permission bits and closes with a checked close.
 */
#include "platform/files/file_ops.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "base/try.hpp"

namespace hub::platform {

namespace fs = std::filesystem;

namespace {

FileError file_error(const std::error_code& error) {
    return FileError{describe_error_code(error), error == std::errc::no_such_file_or_directory,
                     error == std::errc::file_exists};
}

FileResult<void> checked(const std::error_code& error) {
    if (error) return std::unexpected(file_error(error));
    return {};
}

// Copies what is left of `from` to `to`, in the kernel where it can.
FileResult<void> copy_contents(int from, int to) {
    // copy_file_range with null offsets uses and advances both descriptors' own offsets, so when
    // it gives up (another file system, or no support) the read and write loop below goes on from
    // where it stopped; once off, it stays off.
    bool in_kernel = true;
    char buffer[65536];
    for (;;) {
        if (in_kernel) {
            const ssize_t n = ::copy_file_range(from, nullptr, to, nullptr, 1 << 30, 0);
            if (n > 0) continue;
            if (n == 0) return {};
            if (errno == EINTR) continue;
            if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP)
                return std::unexpected(last_file_error());
            in_kernel = false;
        }
        const ssize_t got = ::read(from, buffer, sizeof buffer);
        if (got == 0) return {};
        if (got < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(last_file_error());
        }
        HUB_TRY(write_all(to, std::string_view(buffer, static_cast<std::size_t>(got))));
    }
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

FileResult<FolderHandle> FileOps::create_new_folder(const fs::path& folder) {
    return FolderHandle::create_new(folder);
}

FileResult<FolderHandle> FileOps::make_folders(const FolderHandle& base,
                                               std::string_view relative) {
    return base.make_folders(relative);
}

FileResult<void> FileOps::copy_file(const fs::path& from, const FolderHandle& folder,
                                    std::string_view name) {
    // O_NOFOLLOW makes a link at the last name fail to open, so it is never copied through.
    Descriptor source(::open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (source.get() < 0) return std::unexpected(last_file_error());
    struct stat info {};
    if (::fstat(source.get(), &info) != 0) return std::unexpected(last_file_error());
    if (!S_ISREG(info.st_mode)) return std::unexpected(file_error(EINVAL));
    Descriptor target = HUB_TRY(folder.create_new_file(name));
    HUB_TRY(copy_contents(source.get(), target.get()));
    // Set after the copy, from the source's mode: a source at 0755 gives a target at 0755 whatever
    // mode and umask the create used, and bits above 0777 are dropped.
    if (::fchmod(target.get(), info.st_mode & 0777) != 0) return std::unexpected(last_file_error());
    if (!target.close()) return std::unexpected(last_file_error());
    return {};
}

FileResult<void> FileOps::remove_file(const FolderHandle& folder, std::string_view name) {
    return folder.remove_file(name);
}

FileResult<void> FileOps::move(const fs::path& from, const fs::path& to) {
    return move_no_replace(from, to);
}

// std::filesystem::remove_all removes links themselves rather than what they point to, and reports
// a missing path as no error.
FileResult<void> FileOps::remove_all(const fs::path& path) {
    std::error_code error;
    fs::remove_all(path, error);
    return checked(error);
}

std::optional<FolderSnapshot> FileOps::snapshot(const FolderHandle& folder) {
    return take_settled_folder_snapshot(folder);
}

FileOps& system_file_ops() {
    static FileOps ops;
    return ops;
}

}  // namespace hub::platform
