#include "platform/files/stream_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "platform/files/descriptor.hpp"

namespace hub::platform {

FileResult<StreamFile> StreamFile::create(const std::filesystem::path& path) {
    const int fd =
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) return std::unexpected(last_file_error());
    return StreamFile(Descriptor(fd));
}

StreamFile::StreamFile(StreamFile&& other) noexcept = default;

StreamFile::~StreamFile() = default;

FileResult<void> StreamFile::write(std::string_view bytes) { return write_all(fd_.get(), bytes); }

FileResult<void> StreamFile::finish() {
    Descriptor fd(std::move(fd_));
    if (::fsync(fd.get()) != 0) return std::unexpected(last_file_error());
    if (!fd.close()) return std::unexpected(last_file_error());
    return {};
}

FileResult<void> rename_file(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (std::rename(from.c_str(), to.c_str()) != 0) return std::unexpected(last_file_error());
    return {};
}

}  // namespace hub::platform
