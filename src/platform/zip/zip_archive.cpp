#include "platform/zip/zip_archive.hpp"

#include <fcntl.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <utility>

#include "base/hub_error.hpp"
#include "platform/zip/central_directory.hpp"

namespace hub::platform {

namespace {

constexpr std::uint32_t SYMLINK_MODE = 0120000;

std::string library_error_text(int code) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return text;
}

ZipOpenError unreadable(std::string text) { return {false, std::move(text)}; }

}  // namespace

bool ZipEntry::is_folder() const {
    return !raw_name.empty() && (raw_name.back() == '/' || raw_name.back() == '\\');
}

bool ZipEntry::is_symlink() const {
    const std::uint32_t mode = external_attributes >> 16;
    return mode != 0 && (mode & SYMLINK_MODE) == SYMLINK_MODE;
}

ZipEntryStream::ZipEntryStream(ZipEntryStream&& other) noexcept
    : file_(std::exchange(other.file_, nullptr)) {}
ZipEntryStream& ZipEntryStream::operator=(ZipEntryStream&& other) noexcept {
    std::swap(file_, other.file_);
    return *this;
}
ZipEntryStream::~ZipEntryStream() {
    if (file_) zip_fclose(file_);
}

std::expected<std::size_t, PlatformError> ZipEntryStream::read(std::span<char> buffer) {
    const zip_int64_t n = zip_fread(file_, buffer.data(), buffer.size());
    if (n < 0) return std::unexpected(PlatformError{zip_file_strerror(file_)});
    return static_cast<std::size_t>(n);
}

ZipArchive::ZipArchive(ZipArchive&& other) noexcept
    : archive_(std::exchange(other.archive_, nullptr)),
      fd_(std::exchange(other.fd_, -1)),
      entries_(std::move(other.entries_)) {}
ZipArchive& ZipArchive::operator=(ZipArchive&& other) noexcept {
    std::swap(archive_, other.archive_);
    std::swap(fd_, other.fd_);
    std::swap(entries_, other.entries_);
    return *this;
}
ZipArchive::~ZipArchive() {
    if (archive_) zip_discard(archive_);
    if (fd_ >= 0) ::close(fd_);
}

std::expected<ZipArchive, ZipOpenError> ZipArchive::open(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return std::unexpected(ZipOpenError{
            true, describe_error_code(std::error_code(errno, std::system_category()))});
    // The library shows a NUL inside a stored name as something else, so the names come from
    // our own read of the directory and must agree with the library's in everything else.
    ZipArchive result;
    result.fd_ = fd;
    auto records = read_central_directory(fd);
    const int library_fd = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (library_fd < 0)
        return std::unexpected(ZipOpenError{
            true, describe_error_code(std::error_code(errno, std::system_category()))});
    int code = 0;
    result.archive_ = zip_fdopen(library_fd, ZIP_RDONLY, &code);
    if (!result.archive_) {
        ::close(library_fd);
        return std::unexpected(unreadable(library_error_text(code)));
    }
    zip_t* archive = result.archive_;
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    if (!records || count < 0 || records->size() != static_cast<std::uint64_t>(count))
        return std::unexpected(unreadable("the central directory could not be read"));
    result.entries_.reserve(records->size());
    for (std::size_t i = 0; i < records->size(); ++i) {
        CentralRecord& record = (*records)[i];
        zip_stat_t stat;
        const char* library_name = zip_get_name(archive, i, ZIP_FL_ENC_RAW);
        if (zip_stat_index(archive, i, ZIP_FL_ENC_RAW, &stat) != 0 ||
            !(stat.valid & ZIP_STAT_SIZE) || !library_name)
            return std::unexpected(unreadable(zip_strerror(archive)));
        std::string shown = record.raw_name;
        std::replace(shown.begin(), shown.end(), '\0', ' ');
        const std::string_view before_nul =
            std::string_view(record.raw_name).substr(0, record.raw_name.find('\0'));
        if (shown != library_name && before_nul != library_name)
            return std::unexpected(unreadable("the central directory could not be read"));
        result.entries_.push_back(ZipEntry{std::move(record.raw_name), (record.flags & 1) != 0,
                                           record.external_attributes, stat.size,
                                           record.local_header_offset});
    }
    return result;
}

std::optional<std::size_t> ZipArchive::find(std::string_view raw_name) const {
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].raw_name == raw_name) return i;
    return std::nullopt;
}

std::expected<ZipEntryStream, PlatformError> ZipArchive::open_entry(std::size_t index) const {
    // The library takes a local header's lengths without checking that a header is there.
    if (!local_header_readable(fd_, entries_[index].local_header_offset))
        return std::unexpected(PlatformError{"damaged local header"});
    zip_file_t* file = zip_fopen_index(archive_, index, 0);
    if (!file) return std::unexpected(PlatformError{zip_strerror(archive_)});
    return ZipEntryStream(file);
}

}  // namespace hub::platform
