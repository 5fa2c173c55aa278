/*
 * Opens a file once and judges its kind and size through fstat on that same descriptor, so a later
 * lookup of the name can never swap in another file.
 */
#include "platform/files/sized_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>

namespace hub::platform {

FileResult<Descriptor> open_regular_file_at(int folder, const std::filesystem::path& name,
                                            std::optional<std::uint64_t> size) {
    Descriptor fd(
        ::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0) return std::unexpected(last_file_error());
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) return std::unexpected(last_file_error());
    // Reads of a regular file never wait, so the flag can stay.
    if (!S_ISREG(info.st_mode)) return std::unexpected(file_error(EINVAL));
    // Expecting 1000 bytes from a 999-byte file gives "the file holds 999 bytes, not 1000".
    if (size && static_cast<std::uint64_t>(info.st_size) != *size)
        return std::unexpected(FileError{"the file holds " + std::to_string(info.st_size) +
                                         " bytes, not " + std::to_string(*size)});
    return fd;
}

FileResult<Descriptor> open_regular_file_of_size(const std::filesystem::path& path,
                                                 std::uint64_t size) {
    // With AT_FDCWD, a relative path resolves from the current folder and an absolute one stays as
    // it is.
    return open_regular_file_at(AT_FDCWD, path, size);
}

}  // namespace hub::platform
