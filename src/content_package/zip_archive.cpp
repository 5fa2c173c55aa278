/*
 * Wraps libzip for read-only use: open turns a path into an archive handle, entry and find read
 * the central directory by index or raw name, and open_entry yields a reader whose read pulls
 * decompressed bytes. Each libzip handle sits in a unique_ptr with its own deleter, so archives
 * and entry readers release their handles when dropped.
 */
#include "content_package/zip_archive.hpp"

#include <fcntl.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <system_error>

namespace hub::content_package {

namespace {
constexpr std::uint32_t SYMBOLIC_LINK_BITS = 0120000;

std::string zip_error_text(int code) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return text;
}
}  // namespace

void ZipEntryReader::Close::operator()(zip_file* file) const { zip_fclose(file); }

std::expected<std::size_t, std::string> ZipEntryReader::read(std::span<char> buffer) {
    const zip_int64_t got = zip_fread(file_.get(), buffer.data(), buffer.size());
    if (got < 0) return std::unexpected(std::string(zip_file_strerror(file_.get())));
    return static_cast<std::size_t>(got);
}

void ZipArchive::Discard::operator()(zip* archive) const { zip_discard(archive); }

std::expected<ZipArchive, ZipOpenError> ZipArchive::open(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // errno is copied at once, before any further call can change it, and ENOENT is recorded
        // apart from other open failures.
        const int code = errno;
        return std::unexpected(ZipOpenError{
            platform::FileError{describe_error_code(std::error_code(code, std::system_category())),
                                code == ENOENT},
            {}});
    }
    int code = 0;
    zip* archive = zip_fdopen(fd, 0, &code);
    // zip_fdopen takes the descriptor over only on success, so on failure it is closed here.
    if (archive == nullptr) {
        ::close(fd);
        return std::unexpected(ZipOpenError{std::nullopt, zip_error_text(code)});
    }
    return ZipArchive(archive);
}

std::uint64_t ZipArchive::entry_count() const {
    const zip_int64_t count = zip_get_num_entries(archive_.get(), 0);
    // A negative count, which libzip gives on error, is read as zero, so find then matches
    // nothing.
    return count < 0 ? 0 : static_cast<std::uint64_t>(count);
}

std::expected<ZipEntryInfo, std::string> ZipArchive::entry(std::uint64_t index) const {
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(archive_.get(), index, ZIP_FL_ENC_RAW, &stat) != 0 ||
        (stat.valid & ZIP_STAT_NAME) == 0 || (stat.valid & ZIP_STAT_SIZE) == 0)
        return std::unexpected(std::string(zip_strerror(archive_.get())));
    ZipEntryInfo info;
    info.raw_name = stat.name;
    info.size = stat.size;
    // Counted as encrypted only when the method is reported and is not ZIP_EM_NONE.
    info.encrypted =
        (stat.valid & ZIP_STAT_ENCRYPTION_METHOD) != 0 && stat.encryption_method != ZIP_EM_NONE;
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    // The Unix mode sits in the upper 16 bits of the external attributes; a zero mode, or
    // attributes that cannot be read, leave the entry marked as no link.
    if (zip_file_get_external_attributes(archive_.get(), index, 0, &system, &attributes) == 0) {
        const std::uint32_t mode = attributes >> 16;
        info.symbolic_link = mode != 0 && (mode & SYMBOLIC_LINK_BITS) == SYMBOLIC_LINK_BITS;
    }
    return info;
}

std::optional<std::uint64_t> ZipArchive::find(std::string_view name) const {
    const std::uint64_t count = entry_count();
    for (std::uint64_t i = 0; i < count; ++i) {
        const char* stored = zip_get_name(archive_.get(), i, ZIP_FL_ENC_RAW);
        if (stored != nullptr && name == stored) return i;
    }
    return std::nullopt;
}

std::expected<ZipEntryReader, std::string> ZipArchive::open_entry(std::uint64_t index) const {
    zip_file* file = zip_fopen_index(archive_.get(), index, 0);
    if (file == nullptr) return std::unexpected(std::string(zip_strerror(archive_.get())));
    return ZipEntryReader(file);
}

}  // namespace hub::content_package
