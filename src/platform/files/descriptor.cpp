#include "platform/files/descriptor.hpp"

#include <cerrno>
#include <system_error>

namespace hub::platform {

FileError last_error() {
    const int code = errno;
    return FileError{describe_error_code(std::error_code(code, std::system_category())),
                     code == ENOENT};
}

FileResult<void> write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(last_error());
        }
        if (written == 0) return std::unexpected(FileError{"write accepted no bytes", false});
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return {};
}

}  // namespace hub::platform
