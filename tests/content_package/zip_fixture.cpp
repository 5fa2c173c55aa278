/*
 * Edits ZIP files made by the shared writer, for tests that need damage the writer cannot produce,
 * and makes sample data. with_entry finds the central directory record that names an entry and
 * passes its offsets to a lambda. The lambda changes the in-memory bytes, which are then written
 * back over the file.
 */
#include "content_package/zip_fixture.hpp"

#include <openssl/sha.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace hub::content_package::testing {

namespace fs = std::filesystem;

namespace {

std::string read_all(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_all(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::uint32_t get32(const std::string& b, std::size_t at) {
    std::uint32_t v = 0;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}
std::uint16_t get16(const std::string& b, std::size_t at) {
    std::uint16_t v = 0;
    std::memcpy(&v, b.data() + at, 2);
    return v;
}

// Calls `visit(central_offset, local_offset)` for the entry named `name`.
template <class Visit>
void with_entry(std::string& bytes, std::string_view name, Visit visit) {
    // Every byte offset is tried, and the first central header signature whose name matches wins;
    // 46 is the fixed part of a central header.
    for (std::size_t at = 0; at + 46 <= bytes.size(); ++at) {
        if (get32(bytes, at) != 0x02014b50) continue;
        const std::uint16_t name_length = get16(bytes, at + 28);
        if (std::string_view(bytes.data() + at + 46, name_length) != name) continue;
        // Offset 42 of a central header holds the offset of the entry's local header.
        visit(at, static_cast<std::size_t>(get32(bytes, at + 42)));
        return;
    }
    throw std::runtime_error("no such entry in the test ZIP");
}

}  // namespace

void flip_data_byte(const fs::path& zip, std::string_view name) {
    std::string bytes = read_all(zip);
    with_entry(bytes, name, [&](std::size_t, std::size_t local) {
        // Data starts after the 30-byte local header, the name (its length at offset 26) and the
        // extra field (its length at offset 28).
        const std::size_t data = local + 30 + get16(bytes, local + 26) + get16(bytes, local + 28);
        bytes[data] = static_cast<char>(bytes[data] ^ 0x5A);
    });
    write_all(zip, bytes);
}

void break_local_header(const fs::path& zip, std::string_view name) {
    std::string bytes = read_all(zip);
    with_entry(bytes, name,
               [&](std::size_t, std::size_t local) { bytes.replace(local, 4, 4, 'X'); });
    write_all(zip, bytes);
}

std::string sample_bytes(std::size_t size, unsigned seed) {
    std::string bytes(size, '\0');
    // A linear congruential generator started from seed. About one byte in seven becomes 'x' and
    // the rest come from the state's upper bits.
    std::uint32_t state = seed * 2654435761u + 1;
    for (char& c : bytes) {
        state = state * 1664525u + 1013904223u;
        c = static_cast<char>((state >> 24) % 7 == 0 ? 'x' : (state >> 16));
    }
    return bytes;
}

}  // namespace hub::content_package::testing
