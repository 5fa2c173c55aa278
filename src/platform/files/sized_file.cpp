#include "platform/files/sized_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>

namespace hub::platform {

FileResult<Descriptor> open_regular_file_of_size(const std::filesystem::path& path,
                                                 std::uint64_t size) {
    Descriptor fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0) return std::unexpected(last_file_error());
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) return std::unexpected(last_file_error());
    if (!S_ISREG(info.st_mode))
        return std::unexpected(file_error(S_ISDIR(info.st_mode) ? EISDIR : EINVAL));
    if (static_cast<std::uint64_t>(info.st_size) != size)
        return std::unexpected(FileError{"the file holds " + std::to_string(info.st_size) +
                                         " bytes, not " + std::to_string(size)});
    return fd;
}

}  // namespace hub::platform
