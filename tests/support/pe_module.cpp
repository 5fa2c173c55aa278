/*
 * Builds a minimal DLL image in memory: a DOS header pointing to the PE headers, one .rsrc section
 * whose resource tree leads to a version blob, an optional .data filler section, then the raw
 * certificate table if one is given. Offsets are worked out before the headers are written and
 * rest on a fixed layout: headers fill the first 0x200 bytes, .rsrc starts at file offset 0x200
 * and address 0x1000, and the filler follows, each rounded up to its alignment. version_resource
 * builds the nested version blocks from the inside out, each block writing its own length once its
 * children are in place.
 */
#include "support/pe_module.hpp"

#include <cstdint>
#include <vector>

#include "support/little_endian.hpp"

namespace hub::testing {

namespace {

// Overwrites four bytes in place, little-endian, where put32 would append them.
void set32(std::string& out, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
void pad_to(std::string& out, std::size_t alignment) {
    while (out.size() % alignment) out += '\0';
}
// Rounds v up to a multiple of a, e.g. align(600, 0x200) is 1024; zero stays zero.
std::size_t align(std::size_t v, std::size_t a) { return (v + a - 1) / a * a; }

// Widens each ASCII character to 16 bits and adds a 16-bit zero, so "Ab" becomes six bytes.
std::string utf16z(const std::string& ascii) {
    std::string out;
    for (char c : ascii) put16(out, static_cast<unsigned char>(c));
    put16(out, 0);
    return out;
}

// One version block: header, key, value and children, parts aligned to four bytes.
std::string block(const std::string& key, const std::string& value, std::uint32_t value_length,
                  bool text, const std::vector<std::string>& children) {
    // The six header bytes are placeholders for length, value length and type, filled in once the
    // block's full size is known.
    std::string b(6, '\0');
    b += utf16z(key);
    pad_to(b, 4);
    b += value;
    for (const std::string& child : children) {
        pad_to(b, 4);
        b += child;
    }
    // The 16-bit length counts header, key, value and children with the padding between them, but
    // no padding after the last part.
    b[0] = static_cast<char>(b.size() & 0xFF);
    b[1] = static_cast<char>(b.size() >> 8);
    b[2] = static_cast<char>(value_length & 0xFF);
    b[3] = static_cast<char>(value_length >> 8);
    // Type 1 means the value length counts 16-bit characters and 0 that it counts bytes; the sixth
    // header byte stays zero.
    b[4] = text ? 1 : 0;
    return b;
}

std::string string_block(const std::string& key, const std::string& value) {
    // The value length counts characters plus the terminator, e.g. "1.0.0" gives 6.
    return block(key, utf16z(value), static_cast<std::uint32_t>(value.size() + 1), true, {});
}

}  // namespace

std::string version_resource(const PeModuleOptions& options) {
    std::string fixed;
    // The fixed part is thirteen 32-bit words, 52 bytes: two leading words and eleven zeros, whose
    // length is passed as the root block's value length.
    put32(fixed, 0xFEEF04BD);
    put32(fixed, 0x00010000);
    for (int i = 0; i < 11; ++i) put32(fixed, 0);
    std::vector<std::string> strings{string_block("CompanyName", "ZORVA Works"),
                                     string_block("FileVersion", "1.0.0.0")};
    // Without product_version the table holds only the two other strings.
    if (options.product_version)
        strings.push_back(string_block("ProductVersion", *options.product_version));
    const std::string table = block(options.string_table_key, {}, 0, true, strings);
    const std::string string_info = block("StringFileInfo", {}, 0, true, {table});
    std::string translation;
    // The key is read as hexadecimal, so "040904B0" gives 0x040904B0, written as 0x0409 then
    // 0x04B0, naming the same table; a key that is not hexadecimal makes stoul throw.
    const unsigned long key = std::stoul(options.string_table_key, nullptr, 16);
    put16(translation, static_cast<std::uint32_t>(key >> 16));
    put16(translation, static_cast<std::uint32_t>(key & 0xFFFF));
    // Four bytes: the two 16-bit halves, counted in bytes since this block is binary.
    const std::string var = block("Translation", translation, 4, false, {});
    const std::string var_info = block("VarFileInfo", {}, 0, true, {var});
    return block("VS_VERSION_INFO", fixed, static_cast<std::uint32_t>(fixed.size()), false,
                 {string_info, var_info});
}

std::string make_pe_module(const PeModuleOptions& options) {
    constexpr std::uint32_t FILE_ALIGNMENT = 0x200, SECTION_ALIGNMENT = 0x1000;
    constexpr std::uint32_t RSRC_RVA = 0x1000;

    // The resource tree: type 16 → name 1 → language 0x409 → data entry → VS_VERSIONINFO.
    std::string rsrc;
    // Each directory is a 16-byte header with no named entries and one id entry, then that 8-byte
    // entry: 24 bytes, so the three directories sit at 0x00, 0x18 and 0x30 and the data entry at
    // 0x48.
    auto directory = [&](std::uint32_t id, std::uint32_t target) {
        put32(rsrc, 0);
        put32(rsrc, 0);
        put32(rsrc, 0);
        put16(rsrc, 0);
        put16(rsrc, 1);
        put32(rsrc, id);
        put32(rsrc, target);
    };
    // The high bit marks a target as another directory; the last target lacks it and is the data
    // entry's offset.
    directory(16, 0x80000000u | 0x18);
    directory(1, 0x80000000u | 0x30);
    directory(0x409, 0x48);
    const std::string blob = version_resource(options);
    // The data entry is 16 bytes, so the blob starts at 0x48 + 0x10 = 0x58, given as an address
    // counted from RSRC_RVA.
    put32(rsrc, RSRC_RVA + 0x58);
    put32(rsrc, static_cast<std::uint32_t>(blob.size()));
    put32(rsrc, 0);
    put32(rsrc, 0);
    rsrc += blob;
    // The unpadded size goes into the data directory and the section's virtual size; the padded
    // size is what the file holds.
    const auto rsrc_size = static_cast<std::uint32_t>(rsrc.size());
    pad_to(rsrc, FILE_ALIGNMENT);

    // Filler is rounded up to whole 0x200 units and only its first filler_bytes bytes are
    // patterned, e.g. 1000 filler bytes take 1024.
    std::string filler(align(options.filler_bytes, FILE_ALIGNMENT), '\0');
    for (std::size_t i = 0; i < options.filler_bytes; ++i)
        filler[i] = static_cast<char>((i * 131) >> 7);
    const bool has_filler = !filler.empty();
    const std::uint32_t sections = has_filler ? 2 : 1;
    // The filler section's address follows .rsrc rounded up to 0x1000, e.g. 0x2000 while the
    // resource tree fits in 0x1000 bytes.
    const auto filler_rva =
        static_cast<std::uint32_t>(RSRC_RVA + align(rsrc.size(), SECTION_ALIGNMENT));
    const auto image_size =
        static_cast<std::uint32_t>(filler_rva + align(filler.size(), SECTION_ALIGNMENT));

    std::string out(64, '\0');
    out[0] = 'M';
    out[1] = 'Z';
    // Offset 0x3C holds where the PE signature starts, here right after the 64-byte DOS header.
    set32(out, 0x3C, 0x40);
    out += std::string("PE\0\0", 4);
    // The size must match the optional header written below for the chosen format, or the section
    // headers would be looked for at the wrong offset.
    const std::uint32_t optional_size = options.pe32 ? 224 : 240;
    put16(out, options.pe32 ? 0x14C : 0x8664);
    put16(out, sections);
    put32(out, 0);
    put32(out, 0);
    put32(out, 0);
    put16(out, optional_size);
    put16(out, options.pe32 ? 0x2102 : 0x2022);  // executable image, DLL

    put16(out, options.pe32 ? 0x10B : 0x20B);
    put16(out, 14);
    put32(out, 0);  // size of code
    // Size of initialised data: both section bodies as laid out in the file.
    put32(out, static_cast<std::uint32_t>(rsrc.size() + filler.size()));
    put32(out, 0);
    put32(out, 0);  // entry point
    put32(out, 0);  // base of code
    if (options.pe32) {
        put32(out, 0);  // base of data
        put32(out, 0x10000000);
    } else {
        put64(out, 0x180000000ull);
    }
    put32(out, SECTION_ALIGNMENT);
    put32(out, FILE_ALIGNMENT);
    put16(out, 6), put16(out, 0), put16(out, 0), put16(out, 0), put16(out, 6), put16(out, 0);
    put32(out, 0);
    put32(out, image_size);
    put32(out, FILE_ALIGNMENT);  // size of headers
    put32(out, 0);               // checksum
    put16(out, 2);               // Windows GUI subsystem
    put16(out, 0x160);
    // The four reserve and commit sizes are 4 bytes each in PE32 and 8 in PE32+.
    for (int i = 0; i < 4; ++i) options.pe32 ? put32(out, 0x100000) : put64(out, 0x100000);
    put32(out, 0);
    // Sixteen data directories, the count the loop below writes.
    put32(out, 16);
    // The certificate table is located by file offset, not by section address, right after the
    // last section body.
    const auto certificates_at =
        static_cast<std::uint32_t>(FILE_ALIGNMENT + rsrc.size() + filler.size());
    const std::string certificates = options.certificate_table.value_or("");
    for (int i = 0; i < 16; ++i) {
        // Entry 2 points at the resource tree; entry 4 is filled only when a certificate table is
        // given.
        if (i == 2) {
            put32(out, RSRC_RVA);
            put32(out, rsrc_size);
        } else if (i == 4 && options.certificate_table) {
            put32(out, certificates_at);
            put32(out, static_cast<std::uint32_t>(certificates.size()));
        } else {
            put32(out, 0);
            put32(out, 0);
        }
    }

    // Each section header is 40 bytes: an 8-byte name, then sizes, addresses, offsets and flags.
    auto section = [&](const char* name, std::uint32_t rva, std::uint32_t size,
                       std::uint32_t raw_size, std::uint32_t raw_at) {
        std::string n(name);
        n.resize(8, '\0');
        out += n;
        put32(out, size);
        put32(out, rva);
        put32(out, raw_size);
        put32(out, raw_at);
        put32(out, 0), put32(out, 0), put16(out, 0), put16(out, 0);
        put32(out, 0x40000040);  // initialised data, readable
    };
    section(".rsrc", RSRC_RVA, rsrc_size, static_cast<std::uint32_t>(rsrc.size()), FILE_ALIGNMENT);
    if (has_filler)
        section(".data", filler_rva, static_cast<std::uint32_t>(filler.size()),
                static_cast<std::uint32_t>(filler.size()),
                static_cast<std::uint32_t>(FILE_ALIGNMENT + rsrc.size()));
    // Pads the headers to 0x200, matching the size of headers and .rsrc's file offset.
    pad_to(out, FILE_ALIGNMENT);
    out += rsrc;
    out += filler;
    // The certificate table is appended as given, with no padding; when there is none, nothing
    // follows.
    out += certificates;
    return out;
}

std::string win_certificate(std::uint16_t revision, std::uint16_t type, const std::string& data,
                            std::optional<std::uint32_t> declared_length) {
    std::string out;
    // By default the length covers the 8-byte header plus the data before padding: 5 data bytes
    // give 13, and the entry is then padded to 16.
    put32(out, declared_length.value_or(static_cast<std::uint32_t>(8 + data.size())));
    put16(out, revision);
    put16(out, type);
    out += data;
    pad_to(out, 8);
    return out;
}

}  // namespace hub::testing
