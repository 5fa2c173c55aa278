/*
 * Reads the central directory of a ZIP archive from a ByteSource into a list of records. The end
 * record is found by scanning back over the file's last bytes, with a ZIP64 end record followed
 * when its fields are saturated; the place it gives is checked for plausibility before the
 * directory is read in one piece. Each record is then parsed in turn, with saturated sizes and
 * offsets replaced from the ZIP64 extra field. local_data_offset separately finds where an entry's
 * data starts from its local header offset.
 */
#include "platform/zip/central_directory.hpp"

#include <algorithm>
#include <string_view>

#include "platform/files/descriptor.hpp"

namespace hub::platform {

namespace {

// These are the fixed byte lengths of each record before its variable-length names, extra fields
// and comments.
constexpr std::size_t END_RECORD = 22;
constexpr std::size_t ZIP64_LOCATOR = 20;
constexpr std::size_t ZIP64_END_RECORD = 56;
constexpr std::size_t CENTRAL_RECORD = 46;
constexpr std::size_t LOCAL_HEADER = 30;
// The end record's comment length is a 16-bit field, so the end record always lies within the last
// 22 + 65,535 bytes.
constexpr std::size_t MAX_COMMENT = 0xFFFF;
// Caps the directory at 256 MiB, which also bounds the memory it is read into.
constexpr std::uint64_t MAX_DIRECTORY_BYTES = 256u << 20;

// Reads `n` bytes at `at` as a little-endian number: the bytes 0x34 0x12 give 0x1234.
std::uint64_t le(std::string_view b, std::size_t at, std::size_t n) {
    std::uint64_t v = 0;
    for (std::size_t i = n; i-- > 0;) v = (v << 8) | static_cast<unsigned char>(b[at + i]);
    return v;
}

struct DirectoryPlace {
    std::uint64_t entries;
    std::uint64_t size;
    std::uint64_t offset;
    // Where the directory must have ended: the first end record that follows it.
    std::uint64_t end_limit;
};

// The ZIP64 locator sits directly before the end record; only disk 0 of at most one disk is
// accepted, and the ZIP64 record must fit between its stated offset and the locator, with the same
// entry count on this disk as in total.
std::optional<DirectoryPlace> zip64_place(const ByteSource& source, std::uint64_t end_at) {
    std::string locator, record;
    if (end_at < ZIP64_LOCATOR || !source.read_at(end_at - ZIP64_LOCATOR, ZIP64_LOCATOR, locator) ||
        !locator.starts_with("PK\x06\x07") || le(locator, 4, 4) != 0 || le(locator, 16, 4) > 1)
        return std::nullopt;
    const std::uint64_t record_at = le(locator, 8, 8);
    if (record_at > end_at - ZIP64_LOCATOR ||
        end_at - ZIP64_LOCATOR - record_at < ZIP64_END_RECORD ||
        !source.read_at(record_at, ZIP64_END_RECORD, record) || !record.starts_with("PK\x06\x06") ||
        le(record, 16, 4) != 0 || le(record, 20, 4) != 0 || le(record, 24, 8) != le(record, 32, 8))
        return std::nullopt;
    // The ZIP64 record's offset is used as the end limit, since the directory must end before it.
    return DirectoryPlace{le(record, 32, 8), le(record, 40, 8), le(record, 48, 8), record_at};
}

std::optional<DirectoryPlace> find_directory(const ByteSource& source) {
    const std::uint64_t file_size = source.size();
    if (file_size < END_RECORD) return std::nullopt;
    const std::uint64_t tail_size = std::min<std::uint64_t>(file_size, END_RECORD + MAX_COMMENT);
    std::string tail;
    if (!source.read_at(file_size - tail_size, tail_size, tail)) return std::nullopt;
    // The last end record whose comment fits in the file.
    for (std::size_t i = tail.size() - END_RECORD + 1; i-- > 0;) {
        if (tail.compare(i, 4, "PK\x05\x06") != 0) continue;
        // A signature whose comment would run past the end of the file is taken as bytes inside
        // some other record and skipped.
        if (i + END_RECORD + le(tail, i + 20, 2) > tail.size()) continue;
        const std::uint64_t end_at = file_size - tail_size + i;
        const DirectoryPlace place{le(tail, i + 10, 2), le(tail, i + 12, 4), le(tail, i + 16, 4),
                                   end_at};
        // Any 16-bit or 32-bit field set to its maximum means the real values are in the ZIP64
        // record.
        if (place.entries == 0xFFFF || place.size == 0xFFFFFFFF || place.offset == 0xFFFFFFFF)
            return zip64_place(source, end_at);
        // Archives split over several disks are not read.
        if (le(tail, i + 4, 2) != 0 || le(tail, i + 6, 2) != 0 ||
            le(tail, i + 8, 2) != place.entries)
            return std::nullopt;
        return place;
    }
    return std::nullopt;
}

// A directory the file can hold: it lies before its end record, and every declared entry has
// room for at least a record's fixed part.
bool plausible(const DirectoryPlace& place) {
    return place.offset <= place.end_limit && place.size <= place.end_limit - place.offset &&
           place.size <= MAX_DIRECTORY_BYTES && place.entries <= place.size / CENTRAL_RECORD;
}

// The sizes and offset from the ZIP64 extra field for each 32-bit field that is saturated.
bool apply_zip64_extra(std::string_view extra, std::uint32_t uncompressed, std::uint32_t compressed,
                       std::uint32_t offset, CentralRecord& out) {
    if (uncompressed != 0xFFFFFFFF && compressed != 0xFFFFFFFF && offset != 0xFFFFFFFF) return true;
    while (extra.size() >= 4) {
        const std::size_t id = le(extra, 0, 2), size = le(extra, 2, 2);
        // A field whose declared size runs past the extra data, or a missing id 1 field when one
        // was needed, fails the record.
        if (4 + size > extra.size()) return false;
        if (id == 1) {
            std::size_t at = 4;
            for (auto [field, target] : {std::pair{uncompressed, &out.uncompressed_size},
                                         std::pair{compressed, &out.compressed_size},
                                         std::pair{offset, &out.local_header_offset}}) {
                if (field != 0xFFFFFFFF) continue;
                if (at + 8 > 4 + size) return false;
                *target = le(extra, at, 8);
                at += 8;
            }
            return true;
        }
        extra.remove_prefix(4 + size);
    }
    return false;
}

}  // namespace

bool DescriptorSource::read_at(std::uint64_t offset, std::size_t size, std::string& out) const {
    // The bounds check is written as a subtraction so that offset + size cannot overflow.
    if (offset > size_ || size > size_ - offset) return false;
    return read_exact_at(fd_, offset, size, out);
}

// Returns the offset just past the local header's fixed part, name and extra field, which is where
// the entry's data starts.
std::optional<std::uint64_t> local_data_offset(const ByteSource& source,
                                               std::uint64_t local_header_offset) {
    std::string header, last;
    if (!source.read_at(local_header_offset, LOCAL_HEADER, header) ||
        !header.starts_with("PK\x03\x04"))
        return std::nullopt;
    const std::uint64_t names = le(header, 26, 2) + le(header, 28, 2);
    const std::uint64_t data_at = local_header_offset + LOCAL_HEADER + names;
    // Reading the last name or extra byte confirms that the local header's variable part lies
    // within the source.
    if (names != 0 && !source.read_at(data_at - 1, 1, last)) return std::nullopt;
    return data_at;
}

std::expected<std::vector<CentralRecord>, DirectoryFailure> read_central_directory(
    const ByteSource& source, std::uint64_t max_entries) {
    const auto place = find_directory(source);
    // An end record that cannot be found or a directory the file cannot hold is reported as
    // unreadable, before the entry limit is tested.
    if (!place || !plausible(*place)) return std::unexpected(DirectoryFailure::Unreadable);
    if (place->entries > max_entries) return std::unexpected(DirectoryFailure::TooManyEntries);
    std::string directory;
    if (!source.read_at(place->offset, place->size, directory))
        return std::unexpected(DirectoryFailure::Unreadable);
    std::vector<CentralRecord> records;
    // The reservation is bounded, because plausible limits the entry count to the directory size
    // divided by 46, within 256 MiB.
    records.reserve(place->entries);
    std::size_t at = 0;
    for (std::uint64_t i = 0; i < place->entries; ++i) {
        if (at + CENTRAL_RECORD > directory.size() || directory.compare(at, 4, "PK\x01\x02") != 0)
            return std::unexpected(DirectoryFailure::Unreadable);
        const std::size_t name_length = le(directory, at + 28, 2);
        const std::size_t extra_length = le(directory, at + 30, 2);
        const std::size_t comment_length = le(directory, at + 32, 2);
        // The record's length is its fixed 46 bytes plus the three variable lengths, and each
        // record must lie wholly inside the directory that was read.
        const std::size_t next = at + CENTRAL_RECORD + name_length + extra_length + comment_length;
        if (next > directory.size()) return std::unexpected(DirectoryFailure::Unreadable);
        const std::string_view record = std::string_view(directory).substr(at, next - at);
        CentralRecord out;
        out.raw_name = std::string(record.substr(CENTRAL_RECORD, name_length));
        out.flags = static_cast<std::uint16_t>(le(record, 8, 2));
        out.method = static_cast<std::uint16_t>(le(record, 10, 2));
        out.crc = static_cast<std::uint32_t>(le(record, 16, 4));
        const auto compressed = static_cast<std::uint32_t>(le(record, 20, 4));
        const auto uncompressed = static_cast<std::uint32_t>(le(record, 24, 4));
        const auto offset = static_cast<std::uint32_t>(le(record, 42, 4));
        out.compressed_size = compressed;
        out.uncompressed_size = uncompressed;
        out.local_header_offset = offset;
        out.external_attributes = static_cast<std::uint32_t>(le(record, 38, 4));
        // The extra field lies just after the name; an extra field that cannot supply a saturated
        // value makes the whole directory unreadable.
        if (!apply_zip64_extra(record.substr(CENTRAL_RECORD + name_length, extra_length),
                               uncompressed, compressed, offset, out))
            return std::unexpected(DirectoryFailure::Unreadable);
        records.push_back(std::move(out));
        at = next;
    }
    return records;
}

}  // namespace hub::platform
