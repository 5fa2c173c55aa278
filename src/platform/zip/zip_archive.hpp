#pragma once
// A ZIP archive opened for reading: each entry's stored name bytes, encrypted flag, external
// attributes and declared size from the central directory, and its data streamed through the
// inflater with the CRC-32 and the length checked at the end. Stored and deflated entries are
// read; any other method is refused when the entry is opened.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/descriptor.hpp"
#include "platform/platform_error.hpp"

namespace hub::platform {

struct ZipEntry {
    // Exactly as stored in the central directory.
    std::string raw_name;
    bool encrypted = false;
    std::uint32_t external_attributes = 0;
    // The uncompressed size the central directory declares; the data may deliver another.
    std::uint64_t declared_size = 0;
    std::uint64_t local_header_offset = 0;
    std::uint16_t method = 0;
    std::uint32_t crc = 0;
    std::uint64_t compressed_size = 0;

    // A folder entry: its stored name ends with "/" or "\".
    bool is_folder() const;
    // The high 16 bits of the external attributes carry a Unix mode of a symbolic link.
    bool is_symlink() const;
};

enum class ZipOpenFailure {
    // The file could not be opened at all.
    CannotOpen,
    // It is no readable ZIP archive.
    Unreadable,
    // Its end record declares more entries than the caller accepts; nothing more was read.
    TooManyEntries,
};

struct ZipOpenError {
    ZipOpenFailure failure = ZipOpenFailure::Unreadable;
    std::string description;
};

class ZipEntryStream {
  public:
    ZipEntryStream(ZipEntryStream&&) noexcept;
    ZipEntryStream& operator=(ZipEntryStream&&) noexcept;
    ~ZipEntryStream();

    // Up to `buffer.size()` bytes of decompressed data; 0 at the end of the entry. Damaged or
    // truncated data, a CRC-32 mismatch or a length other than the declared one at the end is
    // an error.
    [[nodiscard]] std::expected<std::size_t, PlatformError> read(std::span<char> buffer);

  private:
    friend class ZipArchive;
    struct State;
    explicit ZipEntryStream(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

class ZipArchive {
  public:
    // Refuses an archive whose end record declares more than `max_entries` entries before its
    // directory is read.
    [[nodiscard]] static std::expected<ZipArchive, ZipOpenError> open(
        const std::filesystem::path& path, std::uint64_t max_entries);

    std::size_t size() const { return entries_.size(); }
    const ZipEntry& entry(std::size_t index) const { return entries_[index]; }
    const std::vector<ZipEntry>& entries() const { return entries_; }
    // The first entry whose stored name is exactly `raw_name`.
    std::optional<std::size_t> find(std::string_view raw_name) const;

    // Fails for a damaged local header, an unsupported method or an encrypted entry. Streams of
    // one archive may be read on several threads at once; the archive must outlive them.
    [[nodiscard]] std::expected<ZipEntryStream, PlatformError> open_entry(std::size_t index) const;

  private:
    ZipArchive() = default;
    Descriptor fd_;
    std::uint64_t file_size_ = 0;
    std::vector<ZipEntry> entries_;
};

}  // namespace hub::platform
