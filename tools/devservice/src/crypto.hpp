// Random tokens and SHA-256 digests, both from OpenSSL.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace devservice {

// `bytes` random bytes as lower-case hex.
std::string random_hex(std::size_t bytes);
std::string sha256_hex(std::string_view data);
std::expected<std::string, std::string> file_sha256_hex(const std::filesystem::path& file);

}  // namespace devservice
