#include "download/staged_copy.hpp"

#include <fstream>
#include <vector>

#include "base/sha256_hex.hpp"

namespace hub::download {

namespace fs = std::filesystem;

fs::path staged_package_path(const fs::path& folder, std::string_view sha256) {
    return folder / (std::string(sha256) + ".zip");
}

std::optional<digest::Sha256Digest> find_staged_copy(const fs::path& folder,
                                                     const std::optional<std::string>& sha256,
                                                     std::uint64_t byte_size) {
    if (!sha256 || !is_sha256_hex(*sha256)) return std::nullopt;
    const fs::path path = staged_package_path(folder, *sha256);
    std::error_code error;
    const auto status = fs::symlink_status(path, error);
    if (error || !fs::is_regular_file(status)) return std::nullopt;
    if (fs::file_size(path, error) != byte_size || error) return std::nullopt;

    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    digest::Sha256 hash;
    std::vector<char> block(STAGED_COPY_READ_CHUNK_BYTES);
    std::uint64_t count = 0;
    while (in) {
        in.read(block.data(), static_cast<std::streamsize>(block.size()));
        const auto n = static_cast<std::uint64_t>(in.gcount());
        if (in.bad()) return std::nullopt;
        if (count + n > byte_size) return std::nullopt;  // the file grew while it was read
        count += n;
        hash.update(std::string_view(block.data(), n));
    }
    const digest::Sha256Digest digest = hash.finish();
    if (count != byte_size || digest::digest_hex(digest) != *sha256) return std::nullopt;
    return digest;
}

}  // namespace hub::download
