/*
 * Builds a ZIP archive in memory. For each member it writes a local header, the name and the
 * stored bytes, and collects a matching central-directory record; at the end it appends the
 * directory and an end record with the member count, the directory's size and its offset. Any
 * override set in ZipMember goes into the headers as given. Otherwise the CRC-32 and size come
 * from the uncompressed data, the method from deflate, and the attributes from the name. The
 * compressed size is always the stored length. Sizes and offsets are cast to 32 bits and counts to
 * 16, with no ZIP64 records.
 */
#include "support/zip_writer.hpp"

#include <zlib.h>

#include <fstream>
#include <stdexcept>

#include "support/little_endian.hpp"

namespace hub::testing {

namespace {

// The Unix mode sits in the high 16 bits, for example 0100644 for a regular rw-r--r-- file; FOLDER
// also sets 0x10, the MS-DOS directory bit.
constexpr std::uint32_t REGULAR_FILE = 0100644u << 16;
constexpr std::uint32_t FOLDER = (040755u << 16) | 0x10;
constexpr std::uint32_t SYMLINK = 0120777u << 16;

std::string raw_deflate(const std::string& data) {
    z_stream z{};
    // windowBits -15 gives raw deflate data with no zlib header or trailer, which is how ZIP
    // method 8 stores it.
    if (deflateInit2(&z, Z_BEST_SPEED, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2");
    // deflateBound sizes the buffer so that one Z_FINISH call can complete; the result is then
    // trimmed to total_out.
    std::string out(deflateBound(&z, data.size()), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    if (deflate(&z, Z_FINISH) != Z_STREAM_END) throw std::runtime_error("deflate");
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

}  // namespace

ZipMember file_member(std::string name, std::string data, bool deflate) {
    ZipMember m;
    m.name = std::move(name);
    m.data = std::move(data);
    m.deflate = deflate;
    return m;
}

ZipMember folder_member(std::string name) {
    ZipMember m;
    m.name = std::move(name);
    m.external_attributes = FOLDER;
    return m;
}

ZipMember symlink_member(std::string name, std::string target) {
    ZipMember m;
    m.name = std::move(name);
    m.data = std::move(target);
    m.external_attributes = SYMLINK;
    return m;
}

std::string zip_bytes(const std::vector<ZipMember>& members) {
    std::string out, directory;
    for (const ZipMember& m : members) {
        const std::string stored = m.deflate ? raw_deflate(m.data) : m.data;
        const std::uint32_t crc = m.crc.value_or(static_cast<std::uint32_t>(crc32(
            0, reinterpret_cast<const Bytef*>(m.data.data()), static_cast<uInt>(m.data.size()))));
        const std::uint32_t size =
            m.declared_size.value_or(static_cast<std::uint32_t>(m.data.size()));
        // Without explicit attributes, a name ending in '/' is treated as a folder.
        const bool folder = !m.name.empty() && m.name.back() == '/';
        const std::uint32_t attributes =
            m.external_attributes.value_or(folder ? FOLDER : REGULAR_FILE);
        const std::uint32_t method = m.method.value_or(m.deflate ? 8 : 0);
        // The local header's offset is recorded before that header is written, so the central
        // record can point back to it.
        const auto offset = static_cast<std::uint32_t>(out.size());

        // These are the fields that local and central headers share, in the same order; the
        // central record puts "version made by" before them.
        auto common = [&](std::string& s) {
            put16(s, 20);  // version needed
            put16(s, m.flags);
            put16(s, method);
            put16(s, 0);     // time
            put16(s, 0x21);  // date: 1980-01-01
            put32(s, crc);
            put32(s, static_cast<std::uint32_t>(stored.size()));
            put32(s, size);
            put16(s, static_cast<std::uint32_t>(m.name.size()));
            put16(s, 0);  // extra length
        };
        out += "PK\x03\x04";
        common(out);
        out += m.name;
        out += stored;

        directory += "PK\x01\x02";
        // High byte 3 marks the attributes as Unix-style, so readers take the mode from their high
        // 16 bits.
        put16(directory, (3 << 8) | 20);  // made by Unix
        common(directory);
        put16(directory, 0);  // comment length
        put16(directory, 0);  // disk
        put16(directory, 0);  // internal attributes
        put32(directory, attributes);
        put32(directory, offset);
        directory += m.name;
    }
    const auto directory_offset = static_cast<std::uint32_t>(out.size());
    out += directory;
    out += "PK\x05\x06";
    // Disk numbers 0, then the entry count on this disk and in total.
    put16(out, 0);
    put16(out, 0);
    put16(out, static_cast<std::uint32_t>(members.size()));
    put16(out, static_cast<std::uint32_t>(members.size()));
    put32(out, static_cast<std::uint32_t>(directory.size()));
    put32(out, directory_offset);
    put16(out, 0);
    return out;
}

void write_zip(const std::filesystem::path& path, const std::vector<ZipMember>& members) {
    std::ofstream(path, std::ios::binary) << zip_bytes(members);
}

std::string end_of_directory_record(std::uint16_t entries, std::uint32_t directory_size,
                                    std::uint32_t directory_offset) {
    std::string out = "PK\x05\x06";
    // One 32-bit zero covers both 16-bit disk numbers; the record totals 4+4+2+2+4+4+2 = 22 bytes.
    put32(out, 0);  // this disk and the directory's disk
    put16(out, entries);
    put16(out, entries);
    put32(out, directory_size);
    put32(out, directory_offset);
    put16(out, 0);  // no comment
    return out;
}

}  // namespace hub::testing
