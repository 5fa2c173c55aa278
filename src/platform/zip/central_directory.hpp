#pragma once
// Our own read of a ZIP archive's central directory, for what the ZIP library does not report
// faithfully: the stored name bytes exactly as written (a NUL inside included), the flags and
// the external attributes of each entry, in directory order.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace hub::platform {

struct CentralRecord {
    std::string raw_name;
    std::uint16_t flags = 0;
    std::uint32_t external_attributes = 0;
    std::uint64_t local_header_offset = 0;
};

// Whether a local header with its signature, name and extra field lies at `offset`.
bool local_header_readable(int fd, std::uint64_t offset);

// Absent when the end record or the directory cannot be found or read.
std::optional<std::vector<CentralRecord>> read_central_directory(int fd);

}  // namespace hub::platform
