/*
 * Finds a package staged earlier under its SHA-256 name and accepts it only when its size and
 * recomputed digest match the ticket, so an earlier download can be reused.
 */
#include "download/staged_copy.hpp"

#include "base/sha256_hex.hpp"
#include "digest/file_digest.hpp"

namespace hub::download {

namespace fs = std::filesystem;

fs::path staged_package_path(const fs::path& folder, std::string_view sha256) {
    return folder / (std::string(sha256) + ".zip");
}

std::optional<digest::Sha256Digest> find_staged_copy(const fs::path& folder,
                                                     const std::optional<std::string>& sha256,
                                                     std::uint64_t byte_size) {
    // The hash must pass is_sha256_hex before it becomes part of a path.
    if (!sha256 || !is_sha256_hex(*sha256)) return std::nullopt;
    const auto digest =
        digest::sha256_of_file_of_size(staged_package_path(folder, *sha256), byte_size);
    // A size mismatch, an unreadable file or a different digest all end as nullopt, the same as no
    // file.
    if (!digest || digest::digest_hex(*digest) != *sha256) return std::nullopt;
    return digest;
}

}  // namespace hub::download
