/*
 * Looks up, lists the script hashes of, and unpacks the embedded front-end files of an AssetTable.
 */
#include "platform/assets/asset_table.hpp"

#include <brotli/decode.h>

#include <algorithm>

namespace hub::platform {

const EmbeddedFile* find_file(const AssetTable& table, std::string_view path) {
    // Binary search, so this depends on files being sorted by path; an entry at the lower bound
    // with another path means absent.
    auto it =
        std::lower_bound(table.files.begin(), table.files.end(), path,
                         [](const EmbeddedFile& f, std::string_view p) { return f.path < p; });
    if (it == table.files.end() || it->path != path) return nullptr;
    return &*it;
}

std::span<const std::string_view> page_script_hashes(const AssetTable& table,
                                                     std::string_view page) {
    // Linear scan; the first entry for the page wins.
    for (const auto& entry : table.page_hashes)
        if (entry.page == page) return entry.hashes;
    return {};
}

std::expected<std::string, PlatformError> decompress(const EmbeddedFile& file) {
    // The buffer is sized to served_size. A decode that does not succeed, or that fills a
    // different byte count, is reported as corrupt.
    std::string out(file.served_size, '\0');
    std::size_t decoded = out.size();
    auto result = BrotliDecoderDecompress(file.stored.size(),
                                          reinterpret_cast<const std::uint8_t*>(file.stored.data()),
                                          &decoded, reinterpret_cast<std::uint8_t*>(out.data()));
    if (result != BROTLI_DECODER_RESULT_SUCCESS || decoded != file.served_size)
        return std::unexpected(
            PlatformError{"embedded file " + std::string(file.path) + " is corrupt"});
    return out;
}

}  // namespace hub::platform
