#pragma once
// A package already staged under its SHA-256 name, found again without downloading it.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "digest/sha256.hpp"

namespace hub::download {

// "{sha256}.zip" in `folder`.
std::filesystem::path staged_package_path(const std::filesystem::path& folder,
                                          std::string_view sha256);

// The digest of "{sha256}.zip" in `folder` when it is a regular file (not a link) of exactly
// `byte_size` bytes whose SHA-256 is `sha256`; nothing on any other outcome. Blocking.
std::optional<digest::Sha256Digest> find_staged_copy(const std::filesystem::path& folder,
                                                     const std::optional<std::string>& sha256,
                                                     std::uint64_t byte_size);

}  // namespace hub::download
