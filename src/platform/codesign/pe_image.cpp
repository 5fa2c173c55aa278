/*
 * Parses a PE image's headers through a ReadAt callback. read checks the MZ and PE signatures,
 * bounds the section count and optional-header size, then copies the data directories and section
 * headers that fit. Later queries map relative virtual addresses to file offsets through those
 * sections. Each PeImage keeps a reference to the ReadAt it was read with, so that callback must
 * outlive the image.
 */
#include "platform/codesign/pe_image.hpp"

namespace hub::platform {

namespace {

constexpr std::size_t MAX_SECTIONS = 96;
constexpr std::size_t MAX_OPTIONAL_HEADER = 4096;
// The optional header's magic, and where its data directories begin (after their count).
constexpr std::uint16_t PE32_MAGIC = 0x10B;
constexpr std::uint16_t PE32_PLUS_MAGIC = 0x20B;
constexpr std::size_t PE32_DIRECTORY_COUNT_AT = 92;
constexpr std::size_t PE32_PLUS_DIRECTORY_COUNT_AT = 108;
constexpr std::size_t PE_HEADER_BYTES = 24;
constexpr std::size_t SECTION_HEADER_BYTES = 40;

}  // namespace

ReadAt read_from_bytes(std::string_view image) {
    return [image](std::uint64_t offset, std::size_t size, std::string& out) {
        // Tested in this order so that offset plus size is never computed and cannot overflow; a
        // read ending exactly at the end of the image succeeds.
        if (offset > image.size() || size > image.size() - offset) return false;
        out.assign(image.substr(offset, size));
        return true;
    };
}

std::uint16_t le16(std::string_view b, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) |
                                      (static_cast<unsigned char>(b[at + 1]) << 8));
}

std::uint32_t le32(std::string_view b, std::size_t at) {
    return static_cast<std::uint32_t>(le16(b, at)) |
           (static_cast<std::uint32_t>(le16(b, at + 2)) << 16);
}

std::optional<PeImage> PeImage::read(const ReadAt& read_at) {
    PeImage image(read_at);
    std::string dos;
    if (!image.read(0, 64, dos) || dos[0] != 'M' || dos[1] != 'Z') return std::nullopt;
    // The PE header's offset sits at 0x3C of the 64-byte DOS header.
    const std::uint32_t pe_at = le32(dos, 0x3C);
    std::string pe;
    if (!image.read(pe_at, PE_HEADER_BYTES, pe) ||
        pe.compare(0, 4, std::string_view("PE\0\0", 4)) != 0)
        return std::nullopt;
    // The section count is at byte 6 and the optional-header size at byte 20 of the 24-byte PE
    // header.
    const std::size_t section_count = le16(pe, 6);
    const std::size_t optional_size = le16(pe, 20);
    if (section_count > MAX_SECTIONS || optional_size > MAX_OPTIONAL_HEADER) return std::nullopt;

    std::string optional;
    // Fewer than two bytes cannot hold the magic read next.
    if (optional_size < 2 ||
        !image.read(std::uint64_t{pe_at} + PE_HEADER_BYTES, optional_size, optional))
        return std::nullopt;
    std::size_t count_at = 0;
    switch (le16(optional, 0)) {
        case PE32_MAGIC:
            count_at = PE32_DIRECTORY_COUNT_AT;
            break;
        case PE32_PLUS_MAGIC:
            count_at = PE32_PLUS_DIRECTORY_COUNT_AT;
            break;
        default:
            return std::nullopt;
    }
    if (count_at + 4 > optional_size) return std::nullopt;
    // Only the directories that both the count and the header's size hold.
    const std::size_t fitting = (optional_size - count_at - 4) / 8;
    const std::size_t count = std::min<std::size_t>(le32(optional, count_at), fitting);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = count_at + 4 + i * 8;
        image.directories_.push_back({le32(optional, at), le32(optional, at + 4)});
    }

    std::string table;
    if (!image.read(std::uint64_t{pe_at} + PE_HEADER_BYTES + optional_size,
                    section_count * SECTION_HEADER_BYTES, table))
        return std::nullopt;
    for (std::size_t i = 0; i < section_count; ++i) {
        const std::size_t at = i * SECTION_HEADER_BYTES;
        image.sections_.push_back(
            {le32(table, at + 12), le32(table, at + 16), le32(table, at + 20)});
    }
    return image;
}

std::optional<PeDirectory> PeImage::directory(std::size_t index) const {
    // An address of zero counts as no directory even when a size is given.
    if (index >= directories_.size() || directories_[index].address == 0) return std::nullopt;
    return directories_[index];
}

std::optional<std::uint64_t> PeImage::file_offset(std::uint64_t rva, std::uint64_t size) const {
    for (const PeSection& s : sections_) {
        // The first section whose raw data covers the whole range wins; a range that spills past a
        // section's raw size is not mapped.
        if (rva >= s.virtual_address && rva + size <= std::uint64_t{s.virtual_address} + s.raw_size)
            return std::uint64_t{s.raw_pointer} + (rva - s.virtual_address);
    }
    return std::nullopt;
}

bool PeImage::read_rva(std::uint64_t rva, std::size_t size, std::string& out) const {
    const auto at = file_offset(rva, size);
    return at && read(*at, size, out);
}

}  // namespace hub::platform
