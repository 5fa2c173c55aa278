#include "platform/codesign/version_script.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/codesign/pe_version.hpp"
#include "platform/files/descriptor.hpp"

namespace hub::platform {

ChildOutcome run_version_script(const std::filesystem::path& module) {
    // Not blocking on a pipe planted in the module's place; only a regular file has a version.
    const int fd = ::open(module.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return ChildOutcome{1, false, {}, std::strerror(errno)};
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return ChildOutcome{1, false, {}, "not a file"};
    }
    // Only the headers and the version resource are read, never the whole module.
    const ReadAt read_at = [fd](std::uint64_t offset, std::size_t size, std::string& out) {
        return read_exact_at(fd, offset, size, out);
    };
    ChildOutcome outcome;
    if (auto version = read_pe_product_version(read_at)) outcome.out = std::move(*version);
    ::close(fd);
    return outcome;
}

}  // namespace hub::platform
