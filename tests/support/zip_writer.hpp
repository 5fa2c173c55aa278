#pragma once
// Writes ZIP archives byte by byte so that tests control what a real archiver never writes:
// raw name bytes (a NUL inside one), flags (the encrypted bit), external attributes, declared
// sizes and CRC-32 values that differ from the data.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace hub::testing {

struct ZipMember {
    std::string name;  // stored exactly as given
    std::string data;
    bool deflate = false;
    std::uint16_t flags = 0;  // general purpose flags; bit 0 marks the entry encrypted
    // Default: a Unix mode of a regular file (0100644) or folder (040755) in the high 16 bits.
    std::optional<std::uint32_t> external_attributes;
    std::optional<std::uint32_t> declared_size;  // default: the data's size
    std::optional<std::uint32_t> crc;            // default: the data's CRC-32
    std::optional<std::uint16_t> method;         // default: 8 (deflated) or 0 (stored)
};

ZipMember file_member(std::string name, std::string data, bool deflate = false);
ZipMember folder_member(std::string name);  // name ends with "/"
ZipMember symlink_member(std::string name, std::string target);

std::string zip_bytes(const std::vector<ZipMember>& members);
void write_zip(const std::filesystem::path& path, const std::vector<ZipMember>& members);

// The 22-byte end record alone, declaring `entries` entries in a directory of `directory_size`
// bytes at `directory_offset`, whatever the file around it holds.
std::string end_of_directory_record(std::uint16_t entries, std::uint32_t directory_size,
                                    std::uint32_t directory_offset);

}  // namespace hub::testing
