#pragma once
// The front end's files as the build embedded them: Brotli-compressed, looked up by exact path.

#include <cstddef>
#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "platform/platform_error.hpp"

namespace hub::platform {

struct EmbeddedFile {
    std::string_view path;        // from the root of the page's origin, begins with "/"
    std::string_view media_type;  // what the page server answers it as
    std::string_view stored;      // Brotli stream
    std::size_t served_size;      // bytes after decompression
};

// Inline-script hashes of one HTML page, added to that page's script-src.
struct PageScriptHashes {
    std::string_view page;
    std::span<const std::string_view> hashes;
};

struct AssetTable {
    std::span<const EmbeddedFile> files;                  // sorted by path
    std::span<const std::string_view> every_page_hashes;  // e.g. the script bundle's 'sha256-…'
    std::span<const PageScriptHashes> page_hashes;
};

// The entry stored under exactly `path`, or nullptr.
const EmbeddedFile* find_file(const AssetTable& table, std::string_view path);

// The hashes listed for `page` (empty when the page has none).
std::span<const std::string_view> page_script_hashes(const AssetTable& table,
                                                     std::string_view page);

// The file's bytes as the front-end build wrote them.
[[nodiscard]] std::expected<std::string, PlatformError> decompress(const EmbeddedFile& file);

}  // namespace hub::platform
