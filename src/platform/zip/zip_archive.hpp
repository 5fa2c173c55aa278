#pragma once
// A ZIP archive opened for reading: each entry's stored name bytes, encrypted flag, external
// attributes and declared size from the central directory, and its data streamed through the
// decompressor with the CRC-32 checked at the end.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform_error.hpp"

typedef struct zip zip_t;
typedef struct zip_file zip_file_t;

namespace hub::platform {

struct ZipEntry {
    // Exactly as stored in the central directory.
    std::string raw_name;
    bool encrypted = false;
    std::uint32_t external_attributes = 0;
    // The uncompressed size the central directory declares; the data may deliver another.
    std::uint64_t declared_size = 0;
    std::uint64_t local_header_offset = 0;

    // A folder entry: its stored name ends with "/" or "\".
    bool is_folder() const;
    // The high 16 bits of the external attributes carry a Unix mode of a symbolic link.
    bool is_symlink() const;
};

struct ZipOpenError {
    // True: the file could not be opened at all. False: it is no readable ZIP archive.
    bool cannot_open = false;
    std::string description;
};

class ZipEntryStream {
  public:
    ZipEntryStream(ZipEntryStream&&) noexcept;
    ZipEntryStream& operator=(ZipEntryStream&&) noexcept;
    ~ZipEntryStream();

    // Up to `buffer.size()` bytes of decompressed data; 0 at the end of the entry. A damaged
    // stream or a CRC-32 mismatch at the end is an error.
    std::expected<std::size_t, PlatformError> read(std::span<char> buffer);

  private:
    friend class ZipArchive;
    explicit ZipEntryStream(zip_file_t* file) : file_(file) {}
    zip_file_t* file_ = nullptr;
};

class ZipArchive {
  public:
    static std::expected<ZipArchive, ZipOpenError> open(const std::filesystem::path& path);
    ZipArchive(ZipArchive&&) noexcept;
    ZipArchive& operator=(ZipArchive&&) noexcept;
    ~ZipArchive();

    std::size_t size() const { return entries_.size(); }
    const ZipEntry& entry(std::size_t index) const { return entries_[index]; }
    const std::vector<ZipEntry>& entries() const { return entries_; }
    // The first entry whose stored name is exactly `raw_name`.
    std::optional<std::size_t> find(std::string_view raw_name) const;

    // Fails for a damaged local header, an unsupported method or an encrypted entry.
    std::expected<ZipEntryStream, PlatformError> open_entry(std::size_t index) const;

  private:
    ZipArchive() = default;
    zip_t* archive_ = nullptr;
    // Our own handle on the file, for the reads the library does not check.
    int fd_ = -1;
    std::vector<ZipEntry> entries_;
};

}  // namespace hub::platform
