#pragma once
// ZIP archives written for tests, with the odd entries a hostile package might hold.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hub::content_package::testing {

struct ZipMember {
    std::string name;
    std::string data;
    bool deflate = true;
    std::optional<std::uint32_t> unix_mode;  // e.g. 0120777 for a link
    bool encrypt = false;
};

inline ZipMember stored(std::string name, std::string data) {
    ZipMember member;
    member.name = std::move(name);
    member.data = std::move(data);
    member.deflate = false;
    return member;
}
inline ZipMember deflated(std::string name, std::string data) {
    ZipMember member = stored(std::move(name), std::move(data));
    member.deflate = true;
    return member;
}

void write_zip(const std::filesystem::path& path, const std::vector<ZipMember>& members);

// Rewrites the uncompressed size that both headers of entry `name` declare.
void set_declared_size(const std::filesystem::path& zip, std::string_view name, std::uint32_t size);

// Flips one byte of the stored data of entry `name` (a stored entry: its CRC-32 then fails).
void flip_data_byte(const std::filesystem::path& zip, std::string_view name);

std::string sha256_hex(std::string_view data);

// Deterministic bytes that do not compress to nothing.
std::string sample_bytes(std::size_t size, unsigned seed);

}  // namespace hub::content_package::testing
