#include "platform/zip/central_directory.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>

#include "platform/files/descriptor.hpp"

namespace hub::platform {

namespace {

constexpr std::size_t END_RECORD = 22;
constexpr std::size_t MAX_COMMENT = 0xFFFF;
constexpr std::uint64_t MAX_DIRECTORY_BYTES = 256u << 20;

std::uint64_t le(std::string_view b, std::size_t at, std::size_t n) {
    std::uint64_t v = 0;
    for (std::size_t i = n; i-- > 0;) v = (v << 8) | static_cast<unsigned char>(b[at + i]);
    return v;
}

bool read_exact(int fd, std::uint64_t offset, std::size_t size, std::string& out) {
    return read_exact_at(fd, offset, size, out);
}

struct DirectoryPlace {
    std::uint64_t entries;
    std::uint64_t size;
    std::uint64_t offset;
};

std::optional<DirectoryPlace> zip64_place(int fd, std::uint64_t end_at) {
    std::string locator, record;
    if (end_at < 20 || !read_exact(fd, end_at - 20, 20, locator) ||
        !locator.starts_with("PK\x06\x07"))
        return std::nullopt;
    if (!read_exact(fd, le(locator, 8, 8), 56, record) || !record.starts_with("PK\x06\x06"))
        return std::nullopt;
    return DirectoryPlace{le(record, 32, 8), le(record, 40, 8), le(record, 48, 8)};
}

std::optional<DirectoryPlace> directory_place(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0 || info.st_size < static_cast<off_t>(END_RECORD))
        return std::nullopt;
    const auto file_size = static_cast<std::uint64_t>(info.st_size);
    const std::uint64_t tail_size = std::min<std::uint64_t>(file_size, END_RECORD + MAX_COMMENT);
    std::string tail;
    if (!read_exact(fd, file_size - tail_size, tail_size, tail)) return std::nullopt;
    // The last end record whose comment fits in the file.
    for (std::size_t i = tail.size() - END_RECORD + 1; i-- > 0;) {
        if (tail.compare(i, 4, "PK\x05\x06") != 0) continue;
        if (i + END_RECORD + le(tail, i + 20, 2) > tail.size()) continue;
        DirectoryPlace place{le(tail, i + 10, 2), le(tail, i + 12, 4), le(tail, i + 16, 4)};
        if (place.entries == 0xFFFF || place.size == 0xFFFFFFFF || place.offset == 0xFFFFFFFF)
            return zip64_place(fd, file_size - tail_size + i);
        return place;
    }
    return std::nullopt;
}

// The local header offset, from the ZIP64 extra field when the 32-bit field is saturated.
std::optional<std::uint64_t> local_offset(std::string_view record, std::string_view extra) {
    const std::uint64_t offset = le(record, 42, 4);
    if (offset != 0xFFFFFFFF) return offset;
    while (extra.size() >= 4) {
        const std::size_t id = le(extra, 0, 2), size = le(extra, 2, 2);
        if (4 + size > extra.size()) return std::nullopt;
        if (id == 1) {
            std::size_t at = 4;
            if (le(record, 24, 4) == 0xFFFFFFFF) at += 8;
            if (le(record, 20, 4) == 0xFFFFFFFF) at += 8;
            if (at + 8 > 4 + size) return std::nullopt;
            return le(extra, at, 8);
        }
        extra.remove_prefix(4 + size);
    }
    return std::nullopt;
}

}  // namespace

bool local_header_readable(int fd, std::uint64_t offset) {
    std::string header, rest;
    if (!read_exact(fd, offset, 30, header) || !header.starts_with("PK\x03\x04")) return false;
    const std::size_t names = le(header, 26, 2) + le(header, 28, 2);
    return names == 0 || read_exact(fd, offset + 30 + names - 1, 1, rest);
}

std::optional<std::vector<CentralRecord>> read_central_directory(int fd) {
    const auto place = directory_place(fd);
    if (!place || place->size > MAX_DIRECTORY_BYTES) return std::nullopt;
    std::string directory;
    if (!read_exact(fd, place->offset, place->size, directory)) return std::nullopt;
    std::vector<CentralRecord> records;
    std::size_t at = 0;
    for (std::uint64_t i = 0; i < place->entries; ++i) {
        if (at + 46 > directory.size() || directory.compare(at, 4, "PK\x01\x02") != 0)
            return std::nullopt;
        const std::size_t name_length = le(directory, at + 28, 2);
        const std::size_t extra_length = le(directory, at + 30, 2);
        const std::size_t comment_length = le(directory, at + 32, 2);
        const std::size_t next = at + 46 + name_length + extra_length + comment_length;
        if (next > directory.size()) return std::nullopt;
        const std::string_view record = std::string_view(directory).substr(at, next - at);
        const auto offset = local_offset(record, record.substr(46 + name_length, extra_length));
        if (!offset) return std::nullopt;
        records.push_back({std::string(record.substr(46, name_length)),
                           static_cast<std::uint16_t>(le(record, 8, 2)),
                           static_cast<std::uint32_t>(le(record, 38, 4)), *offset});
        at = next;
    }
    return records;
}

}  // namespace hub::platform
