/*
 * Writes a file front to back through one descriptor. It counts the bytes written and the bytes
 * whose writeback has been started, then fsyncs and closes the file in finish. create comes first.
 * finish is the last call, since it takes the descriptor out of the object.
 */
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

namespace {
// How much is written before its writeback to storage is started.
constexpr std::uint64_t WRITEBACK_STEP_BYTES = 8 * 1024 * 1024;
}  // namespace

FileResult<void> StreamFile::write(std::string_view bytes) {
    auto done = write_all(fd_.get(), bytes);
    if (!done) return done;
    written_ += bytes.size();
    // With 3 MiB writes, written_ is 9 MiB and flushed_ is 0 after the third. Writeback of bytes 0
    // to 9 MiB then starts, and flushed_ becomes 9 MiB.
    if (written_ - flushed_ >= WRITEBACK_STEP_BYTES) {
        // Only a start: failures show up in the fsync of finish().
        (void)::sync_file_range(fd_.get(), static_cast<off_t>(flushed_),
                                static_cast<off_t>(written_ - flushed_), SYNC_FILE_RANGE_WRITE);
        flushed_ = written_;
    }
    return {};
}

FileResult<void> StreamFile::finish() {
    // The descriptor is moved into a local, so it leaves the object whether fsync and close
    // succeed or not.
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
