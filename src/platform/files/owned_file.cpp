/*
 * Reads a whole regular file, replaces a file whole by writing a temporary sibling and renaming it
 * over the target, and checks that a file can be created at a name. Each function returns a
 * FileResult whose error comes from errno through last_file_error. The temporary must sit beside
 * the target, as temp_sibling gives it, because rename fails across file systems.
 */
#include "platform/files/owned_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "platform/files/descriptor.hpp"

namespace hub::platform {

namespace fs = std::filesystem;

// With pid 4321, "settings.json" becomes "settings.json.4321.tmp", so two processes writing the
// same target never share a temporary.
fs::path temp_sibling(const fs::path& target) {
    fs::path temp = target;
    temp += "." + std::to_string(::getpid()) + ".tmp";
    return temp;
}

FileResult<std::string> read_file(const fs::path& path) {
    // O_NONBLOCK keeps the open of a pipe from waiting for a writer; the fstat below then rejects
    // anything but a regular file.
    Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (fd.get() < 0) return std::unexpected(last_file_error());
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) return std::unexpected(last_file_error());
    if (!S_ISREG(info.st_mode)) {
        const int code = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
        return std::unexpected(
            FileError{describe_error_code(std::error_code(code, std::system_category())), false});
    }
    std::string text;
    // The size is only a hint for the reservation: the loop reads until end of file, so a file
    // that grows or shrinks meanwhile is still read to its end.
    text.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
        if (got == 0) break;
        if (got < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(last_file_error());
        }
        text.append(buffer, static_cast<std::size_t>(got));
    }
    return text;
}

FileResult<void> replace_file(const fs::path& target, const fs::path& temp, std::string_view bytes,
                              Durability durability) {
    // A leftover or planted entry at the temporary name goes; unlink never follows a link.
    if (::unlink(temp.c_str()) != 0 && errno != ENOENT) return std::unexpected(last_file_error());
    Descriptor fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (fd.get() < 0) return std::unexpected(last_file_error());
    auto fail = [&](FileError error) -> FileResult<void> {
        ::unlink(temp.c_str());
        return std::unexpected(std::move(error));
    };
    if (auto written = write_all(fd.get(), bytes); !written) return fail(written.error());
    if (durability == Durability::WholeAfterCrash && ::fsync(fd.get()) != 0)
        return fail(last_file_error());
    // Closing before the rename means a failure reported at close leaves the target untouched.
    if (!fd.close()) return fail(last_file_error());
    if (::rename(temp.c_str(), target.c_str()) != 0) return fail(last_file_error());
    return {};
}

FileResult<void> write_test(const fs::path& file) {
    Descriptor fd(::open(file.c_str(),
                         O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644));
    if (fd.get() < 0) return std::unexpected(last_file_error());
    (void)fd.close();
    ::unlink(file.c_str());
    return {};
}

}  // namespace hub::platform
