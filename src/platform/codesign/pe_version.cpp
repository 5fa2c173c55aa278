/*
 * Finds the ProductVersion string of a PE image. The resource tree is walked from the version type
 * through its first name and first language to a data entry, and the blob found there is parsed as
 * nested length-prefixed blocks. StringFileInfo supplies the string tables and VarFileInfo the
 * first translation, which is searched before the English defaults. Any out-of-range length or
 * offset makes the result absent.
 */
#include "platform/codesign/pe_version.hpp"

#include <array>
#include <vector>

#include "base/utf8.hpp"
#include "platform/codesign/pe_image.hpp"

namespace hub::platform {

namespace {

constexpr std::uint32_t RT_VERSION = 16;
constexpr std::size_t MAX_DIRECTORY_ENTRIES = 4096;
// A version resource's own length field has 16 bits.
constexpr std::size_t MAX_VERSION_BLOB = 0xFFFF;

struct ResourceEntry {
    std::uint32_t name;
    std::uint32_t offset;
    // The top bit marks a named entry in the name field and a subdirectory in the offset field;
    // target() strips it, leaving an offset from the resource root.
    bool named() const { return name & 0x80000000u; }
    bool directory() const { return offset & 0x80000000u; }
    std::uint32_t target() const { return offset & 0x7FFFFFFFu; }
};

std::optional<std::vector<ResourceEntry>> resource_directory(const PeImage& image,
                                                             std::uint64_t root_rva,
                                                             std::uint32_t offset) {
    std::string header;
    if (!image.read_rva(root_rva + offset, 16, header)) return std::nullopt;
    // The named and numbered entry counts sit at bytes 12 and 14 of the 16-byte directory header,
    // and the 8-byte entries follow it.
    const std::size_t count = std::size_t{le16(header, 12)} + le16(header, 14);
    // An empty directory is refused, so every returned list has a front element.
    if (count == 0 || count > MAX_DIRECTORY_ENTRIES) return std::nullopt;
    std::string raw;
    if (!image.read_rva(root_rva + offset + 16, count * 8, raw)) return std::nullopt;
    std::vector<ResourceEntry> entries;
    for (std::size_t i = 0; i < count; ++i)
        entries.push_back({le32(raw, i * 8), le32(raw, i * 8 + 4)});
    return entries;
}

// The version resource's data: type 16, its first name, that name's first language.
std::optional<std::string> version_blob(const PeImage& image, std::uint64_t root_rva) {
    auto types = resource_directory(image, root_rva, 0);
    if (!types) return std::nullopt;
    std::optional<ResourceEntry> level;
    for (const ResourceEntry& e : *types)
        if (!e.named() && e.name == RT_VERSION) level = e;
    for (int depth = 0; depth < 2; ++depth) {
        if (!level || !level->directory()) return std::nullopt;
        auto entries = resource_directory(image, root_rva, level->target());
        if (!entries) return std::nullopt;
        // Takes the first entry of the name level, then the first of the language level.
        level = entries->front();
    }
    if (level->directory()) return std::nullopt;
    std::string data_entry;
    if (!image.read_rva(root_rva + level->target(), 16, data_entry)) return std::nullopt;
    // The data entry's byte 0 is used as an image-wide relative virtual address, not offset by the
    // resource root, and its size at byte 4 is capped at 0xFFFF.
    const std::uint32_t size = std::min<std::uint32_t>(le32(data_entry, 4), MAX_VERSION_BLOB);
    std::string blob;
    if (!image.read_rva(le32(data_entry, 0), size, blob)) return std::nullopt;
    return blob;
}

// One version block: length, value length, type, a NUL-terminated UTF-16 key, the value and the
// children, each part starting on a four-byte boundary of the blob.
struct Block {
    std::u16string key;
    std::size_t value_begin = 0;
    std::size_t value_words = 0;
    std::size_t children_begin = 0;
    std::size_t end = 0;
};

std::size_t align4(std::size_t at) { return (at + 3) & ~std::size_t{3}; }

std::optional<Block> block_at(std::string_view blob, std::size_t at, std::size_t limit) {
    if (at + 6 > limit) return std::nullopt;
    const std::size_t length = le16(blob, at);
    // A length below 6 cannot hold the three header words, and a block may not run past its
    // parent's end.
    if (length < 6 || at + length > limit) return std::nullopt;
    Block b;
    b.end = at + length;
    const std::size_t value_length = le16(blob, at + 2);
    const bool text = le16(blob, at + 4) == 1;
    std::size_t p = at + 6;
    for (;;) {
        // The key must end with a NUL inside the block.
        if (p + 2 > b.end) return std::nullopt;
        const char16_t c = le16(blob, p);
        p += 2;
        if (c == 0) break;
        b.key += c;
    }
    b.value_begin = std::min(align4(p), b.end);
    // Type 1 counts the value in UTF-16 words; any other type counts it in bytes.
    const std::size_t value_bytes = text ? value_length * 2 : value_length;
    b.value_words = text ? value_length : value_length / 2;
    // Example: a root at 0 with key "VS_VERSION_INFO" ends its key at byte 38, so the value starts
    // at 40, and a 52-byte binary value puts the children at 92. Both positions are clamped to the
    // block's end.
    b.children_begin = std::min(align4(std::min(b.value_begin + value_bytes, b.end)), b.end);
    return b;
}

template <class Visit>
void for_each_child(std::string_view blob, const Block& parent, Visit visit) {
    std::size_t at = parent.children_begin;
    // A child that does not parse ends the walk quietly, keeping the children already visited;
    // visit returns false to stop early.
    while (at < parent.end) {
        auto child = block_at(blob, at, parent.end);
        if (!child) return;
        if (!visit(*child)) return;
        at = align4(child->end);
    }
}

std::string utf16_to_utf8(std::u16string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::uint32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            // Example: the pair D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        append_utf8(out, c);
    }
    return out;
}

char16_t ascii_upper(char16_t c) {
    return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c;
}

// Only ASCII letters are folded, which is enough for hexadecimal table keys written in either
// case.
bool same_key(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (ascii_upper(a[i]) != ascii_upper(b[i])) return false;
    return true;
}

std::u16string hex8(std::uint32_t v) {
    static constexpr char16_t HEX[] = u"0123456789ABCDEF";
    std::u16string out(8, u'0');
    // Fills from the right, one hex digit per four bits: 0x040904B0 gives "040904B0".
    for (int i = 7; i >= 0; --i, v >>= 4) out[static_cast<std::size_t>(i)] = HEX[v & 0xF];
    return out;
}

// The text of a string block's value, up to its terminating NUL.
std::string string_value(std::string_view blob, const Block& b) {
    std::u16string text;
    if (b.value_words == 0) return {};
    // The text runs from the value's start to the first NUL or the block's end. A value length of
    // zero gives an empty string, which still counts as a present result.
    for (std::size_t p = b.value_begin; p + 2 <= b.end; p += 2) {
        const char16_t c = le16(blob, p);
        if (c == 0) break;
        text += c;
    }
    return utf16_to_utf8(text);
}

}  // namespace

std::optional<std::string> product_version_of_blob(std::string_view blob) {
    auto root = block_at(blob, 0, blob.size());
    if (!root || root->key != u"VS_VERSION_INFO") return std::nullopt;

    // String tables by their language-and-code-page key, and the first translation listed.
    std::vector<Block> tables;
    std::optional<std::u16string> translation;
    for_each_child(blob, *root, [&](const Block& child) {
        if (child.key == u"StringFileInfo") {
            for_each_child(blob, child, [&](const Block& table) {
                tables.push_back(table);
                return true;
            });
        } else if (child.key == u"VarFileInfo") {
            for_each_child(blob, child, [&](const Block& var) {
                // Only the first Translation with room for its two words is kept. The language
                // word goes in the high half and the code page in the low half, so 0409 and 04B0
                // make "040904B0".
                if (var.key == u"Translation" && !translation && var.value_begin + 4 <= var.end)
                    translation = hex8((std::uint32_t{le16(blob, var.value_begin)} << 16) |
                                       le16(blob, var.value_begin + 2));
                return true;
            });
        }
        return true;
    });

    // Windows looks in the table of the first translation, then in the usual English ones.
    std::vector<std::u16string> wanted;
    if (translation) wanted.push_back(*translation);
    for (const char16_t* k : {u"040904B0", u"040904E4", u"04090000"}) wanted.emplace_back(k);
    // A matching table without ProductVersion does not end the search; the next table or key is
    // tried.
    for (const std::u16string& key : wanted) {
        for (const Block& table : tables) {
            if (!same_key(table.key, key)) continue;
            std::optional<std::string> value;
            for_each_child(blob, table, [&](const Block& s) {
                if (s.key != u"ProductVersion") return true;
                value = string_value(blob, s);
                return false;
            });
            if (value) return value;
        }
    }
    return std::nullopt;
}

std::optional<std::string> read_pe_product_version(const ReadAt& read_at) {
    const auto image = PeImage::read(read_at);
    if (!image) return std::nullopt;
    const auto resources = image->directory(PE_RESOURCE_DIRECTORY);
    if (!resources) return std::nullopt;
    auto blob = version_blob(*image, resources->address);
    if (!blob) return std::nullopt;
    return product_version_of_blob(*blob);
}

std::optional<std::string> read_pe_product_version(std::string_view image) {
    return read_pe_product_version(read_from_bytes(image));
}

}  // namespace hub::platform
