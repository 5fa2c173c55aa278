#pragma once
// The SHA-256 of a file already on disk that must hold a known number of bytes.

#include <cstdint>
#include <filesystem>
#include <optional>

#include "digest/sha256.hpp"

namespace hub::digest {

inline constexpr std::size_t FILE_READ_CHUNK_BYTES = 1024 * 1024;

// The digest of the regular file at `path` (not a link, never waited on: a pipe there answers at
// once) when it holds exactly `size` bytes; nothing when it is anything else, cannot be read, or
// grows or shrinks while it is read. The file is opened once by the platform layer, which judges
// what it opened, and only that file is read, in chunks. Blocking.
std::optional<Sha256Digest> sha256_of_file_of_size(const std::filesystem::path& path,
                                                   std::uint64_t size);

}  // namespace hub::digest
