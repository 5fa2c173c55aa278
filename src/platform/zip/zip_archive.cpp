/*
 * Opens an archive file read-only, reads its central directory through a descriptor source, and
 * turns each central record into a ZipEntry kept in directory order. The descriptor and file size
 * stay in the archive so that entry streams can read data later. Lookup by name scans those
 * entries.
 */
#include "platform/zip/zip_archive.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <system_error>
#include <utility>

#include "base/hub_error.hpp"
#include "platform/zip/central_directory.hpp"

namespace hub::platform {

namespace {

// These are the POSIX symbolic-link file type bits, octal 0120000.
constexpr std::uint32_t SYMLINK_MODE = 0120000;

ZipOpenError cannot_open() {
    return {ZipOpenFailure::CannotOpen,
            describe_error_code(std::error_code(errno, std::system_category()))};
}

}  // namespace

bool ZipEntry::is_folder() const {
    return !raw_name.empty() && (raw_name.back() == '/' || raw_name.back() == '\\');
}

bool ZipEntry::is_symlink() const {
    // Unix-made archives keep st_mode in the high half. For example, 0xA1FF0000 gives mode
    // 0120777, which is a link, while a mode of 0 means no Unix mode was stored.
    const std::uint32_t mode = external_attributes >> 16;
    return mode != 0 && (mode & SYMLINK_MODE) == SYMLINK_MODE;
}

std::expected<ZipArchive, ZipOpenError> ZipArchive::open(const std::filesystem::path& path,
                                                         std::uint64_t max_entries) {
    ZipArchive result;
    // O_NONBLOCK keeps the open from waiting when the path names a FIFO.
    result.fd_ = Descriptor(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (result.fd_.get() < 0) return std::unexpected(cannot_open());
    struct stat info {};
    if (::fstat(result.fd_.get(), &info) != 0) return std::unexpected(cannot_open());
    // A negative or zero size becomes 0, which leaves no room for an end record.
    result.file_size_ = info.st_size > 0 ? static_cast<std::uint64_t>(info.st_size) : 0;

    auto records =
        read_central_directory(DescriptorSource(result.fd_.get(), result.file_size_), max_entries);
    if (!records) {
        if (records.error() == DirectoryFailure::TooManyEntries)
            return std::unexpected(
                ZipOpenError{ZipOpenFailure::TooManyEntries, "too many entries"});
        return std::unexpected(
            ZipOpenError{ZipOpenFailure::Unreadable, "the central directory could not be read"});
    }
    result.entries_.reserve(records->size());
    for (CentralRecord& record : *records)
        result.entries_.push_back(ZipEntry{std::move(record.raw_name), (record.flags & 1) != 0,
                                           record.external_attributes, record.uncompressed_size,
                                           record.local_header_offset, record.method, record.crc,
                                           record.compressed_size});
    return result;
}

std::optional<std::size_t> ZipArchive::find(std::string_view raw_name) const {
    // The scan is linear and the first match wins, so a later duplicate name is reachable only by
    // index.
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].raw_name == raw_name) return i;
    return std::nullopt;
}

}  // namespace hub::platform
