#include "platform/files/new_file.hpp"

#include <fcntl.h>
#include <unistd.h>

namespace hub::platform {

FileResult<NewFile> NewFile::create(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return std::unexpected(last_file_error());
    return NewFile(Descriptor(fd));
}

FileResult<void> NewFile::close() {
    if (!fd_.close()) return std::unexpected(last_file_error());
    return {};
}

}  // namespace hub::platform
