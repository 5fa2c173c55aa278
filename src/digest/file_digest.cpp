/*
 * Hashes a regular file that must have exactly the given size, answering nothing if it cannot be
 * opened at that size, fails a read, or turns out longer or shorter.
 */
#include "digest/file_digest.hpp"

#include <string_view>
#include <vector>

#include "platform/files/sized_file.hpp"

namespace hub::digest {

std::optional<Sha256Digest> sha256_of_file_of_size(const std::filesystem::path& path,
                                                   std::uint64_t size) {
    const auto file = platform::open_regular_file_of_size(path, size);
    if (!file) return std::nullopt;
    Sha256 hash;
    std::vector<char> block(FILE_READ_CHUNK_BYTES);
    std::uint64_t count = 0;
    for (;;) {
        const auto got = platform::read_some(file->get(), block);
        if (!got) return std::nullopt;
        if (*got == 0) break;
        // With size 10 and 8 bytes counted, a 4-byte read exceeds the 2 left; count never passes
        // size, so the subtraction cannot wrap.
        if (*got > size - count) return std::nullopt;  // the file grew while it was read
        count += *got;
        hash.update(std::string_view(block.data(), *got));
    }
    if (count != size) return std::nullopt;
    return hash.finish();
}

}  // namespace hub::digest
