#pragma once
// Our own read of a ZIP archive's central directory: the stored name bytes exactly as written (a
// NUL inside included), flags, method, CRC-32, sizes and external attributes of each entry, in
// directory order. What the end record declares is weighed against the file's size and the
// caller's entry limit before anything is read or allocated for the directory, and the directory
// is then read in one positioned read.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

namespace hub::platform {

// Positioned reads of the archive file. A seam, so that what the reader asks for can be counted.
class ByteSource {
  public:
    virtual ~ByteSource() = default;
    virtual std::uint64_t size() const = 0;
    // Exactly `size` bytes at `offset` into `out`; false on an error or an early end.
    virtual bool read_at(std::uint64_t offset, std::size_t size, std::string& out) const = 0;
};

// A source over an open file descriptor whose size was taken once, when it was opened.
class DescriptorSource final : public ByteSource {
  public:
    DescriptorSource(int fd, std::uint64_t size) : fd_(fd), size_(size) {}
    std::uint64_t size() const override { return size_; }
    bool read_at(std::uint64_t offset, std::size_t size, std::string& out) const override;

  private:
    int fd_;
    std::uint64_t size_;
};

struct CentralRecord {
    std::string raw_name;
    std::uint16_t flags = 0;
    std::uint16_t method = 0;
    std::uint32_t crc = 0;
    std::uint64_t compressed_size = 0;
    std::uint64_t uncompressed_size = 0;
    std::uint32_t external_attributes = 0;
    std::uint64_t local_header_offset = 0;
};

enum class DirectoryFailure {
    // No end record, or a directory the file cannot hold, or a damaged record.
    Unreadable,
    // The end record declares more entries than the caller accepts.
    TooManyEntries,
};

[[nodiscard]] std::expected<std::vector<CentralRecord>, DirectoryFailure> read_central_directory(
    const ByteSource& source, std::uint64_t max_entries);

// Where an entry's data begins, after its local header's signature, name and extra field;
// absent when no complete local header lies at `local_header_offset`.
std::optional<std::uint64_t> local_data_offset(const ByteSource& source,
                                               std::uint64_t local_header_offset);

}  // namespace hub::platform
