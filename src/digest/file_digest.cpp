#include "digest/file_digest.hpp"

#include <fstream>
#include <system_error>
#include <vector>

namespace hub::digest {

namespace fs = std::filesystem;

std::optional<Sha256Digest> sha256_of_file_of_size(const fs::path& path, std::uint64_t size) {
    std::error_code error;
    const auto status = fs::symlink_status(path, error);
    if (error || !fs::is_regular_file(status)) return std::nullopt;
    if (fs::file_size(path, error) != size || error) return std::nullopt;

    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    Sha256 hash;
    std::vector<char> block(FILE_READ_CHUNK_BYTES);
    std::uint64_t count = 0;
    while (in) {
        in.read(block.data(), static_cast<std::streamsize>(block.size()));
        const auto n = static_cast<std::uint64_t>(in.gcount());
        if (in.bad()) return std::nullopt;
        if (count + n > size) return std::nullopt;  // the file grew while it was read
        count += n;
        hash.update(std::string_view(block.data(), n));
    }
    if (count != size) return std::nullopt;
    return hash.finish();
}

}  // namespace hub::digest
