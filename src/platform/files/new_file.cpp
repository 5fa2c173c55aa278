#include "platform/files/new_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace hub::platform {

namespace {
FileError error_of(int code) {
    return FileError{describe_error_code(std::error_code(code, std::system_category())),
                     code == ENOENT};
}
}  // namespace

FileResult<NewFile> NewFile::create(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return std::unexpected(error_of(errno));
    return NewFile(fd);
}

NewFile::NewFile(NewFile&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

NewFile::~NewFile() {
    if (fd_ >= 0) ::close(fd_);
}

FileResult<void> NewFile::write(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(error_of(errno));
        }
        if (written == 0) return std::unexpected(FileError{"write accepted no bytes", false});
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return {};
}

FileResult<void> NewFile::close() {
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) return std::unexpected(error_of(errno));
    return {};
}

}  // namespace hub::platform
