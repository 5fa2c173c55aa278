/*
 * Wraps POSIX descriptor calls. Descriptor owns one descriptor and closes it at most once. The
 * free functions retry calls interrupted by a signal (EINTR) and turn errno into a FileError whose
 * two flags mark ENOENT and EEXIST.
 */
#include "platform/files/descriptor.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <utility>

#include "base/try.hpp"

namespace hub::platform {

Descriptor::~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
}

// Swaps rather than closes, so the descriptor this object held moves into other and is closed when
// other is destroyed.
Descriptor& Descriptor::operator=(Descriptor&& other) noexcept {
    std::swap(fd_, other.fd_);
    return *this;
}

// release sets fd_ to -1 first, so the destructor never closes it again; on an empty Descriptor,
// close(-1) fails and this returns false.
bool Descriptor::close() { return ::close(release()) == 0; }

FileError file_error(int code) {
    return FileError{describe_error_code(std::error_code(code, std::system_category())),
                     code == ENOENT, code == EEXIST};
}

FileError last_file_error() { return file_error(errno); }

FileResult<void> write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(last_file_error());
        }
        // A write that takes zero bytes becomes an error, because looping on it would never end.
        if (written == 0) return std::unexpected(FileError{"write accepted no bytes", false});
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return {};
}

FileResult<std::size_t> read_some(int fd, std::span<char> out) {
    for (;;) {
        const ssize_t got = ::read(fd, out.data(), out.size());
        if (got >= 0) return static_cast<std::size_t>(got);
        if (errno != EINTR) return std::unexpected(last_file_error());
    }
}

FileResult<std::string> read_up_to(int fd, std::size_t limit) {
    std::string bytes;
    char buffer[65536];
    while (bytes.size() < limit) {
        // Asks for no more than the bytes still allowed: with limit 100000 the first read asks
        // 65536 and the next at most 34464.
        const std::size_t want = std::min(sizeof buffer, limit - bytes.size());
        const std::size_t got = HUB_TRY(read_some(fd, std::span<char>(buffer, want)));
        if (got == 0) break;
        bytes.append(buffer, got);
    }
    return bytes;
}

bool read_exact_at(int fd, std::uint64_t offset, std::span<char> out) {
    std::size_t done = 0;
    while (done < out.size()) {
        // pread leaves the file offset where it is; a return of 0 means the file ended before out
        // was filled, and that gives false just like an error.
        const ssize_t n =
            ::pread(fd, out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool read_exact_at(int fd, std::uint64_t offset, std::size_t size, std::string& out) {
    out.resize(size);
    return read_exact_at(fd, offset, std::span<char>(out));
}

}  // namespace hub::platform
