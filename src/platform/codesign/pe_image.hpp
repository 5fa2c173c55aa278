#pragma once
// The headers of a Windows module (PE image) that our readers need, read by a bounds-checked walk:
// DOS header, PE header, the data directories and the section table. Every read goes through
// ReadAt, which refuses anything past the end of the file.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hub::platform {

// Fills `out` with exactly `size` bytes from `offset`; false when the file holds fewer.
using ReadAt = std::function<bool(std::uint64_t offset, std::size_t size, std::string& out)>;

// A ReadAt over bytes already in memory.
ReadAt read_from_bytes(std::string_view image);

// Little-endian fields; the caller has made sure `at` plus the width lies inside `b`.
std::uint16_t le16(std::string_view b, std::size_t at);
std::uint32_t le32(std::string_view b, std::size_t at);

// Data directories by index.
inline constexpr std::size_t PE_RESOURCE_DIRECTORY = 2;
inline constexpr std::size_t PE_CERTIFICATE_DIRECTORY = 4;

struct PeDirectory {
    // A relative virtual address, except for the certificate table, where it is a file offset.
    std::uint32_t address = 0;
    std::uint32_t size = 0;
};

struct PeSection {
    std::uint32_t virtual_address = 0;
    std::uint32_t raw_size = 0;
    std::uint32_t raw_pointer = 0;
};

class PeImage {
  public:
    // Absent when the file is no PE image or its headers do not fit in it.
    static std::optional<PeImage> read(const ReadAt& read_at);

    bool read(std::uint64_t offset, std::size_t size, std::string& out) const {
        return read_at_(offset, size, out);
    }
    // Reads `size` bytes at a relative virtual address, inside one section's data.
    bool read_rva(std::uint64_t rva, std::size_t size, std::string& out) const;

    // The directory at `index`, absent when the image has none there or it is empty.
    std::optional<PeDirectory> directory(std::size_t index) const;

  private:
    explicit PeImage(const ReadAt& read_at) : read_at_(read_at) {}
    std::optional<std::uint64_t> file_offset(std::uint64_t rva, std::uint64_t size) const;

    const ReadAt& read_at_;
    std::vector<PeDirectory> directories_;
    std::vector<PeSection> sections_;
};

}  // namespace hub::platform
