#pragma once
// Helpers for content-package tests beside the shared ZIP writer: member data, digests, and a
// byte flipped inside an archive after it was written.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "digest/sha256.hpp"
#include "support/zip_writer.hpp"

namespace hub::content_package::testing {

using hub::testing::file_member;
using hub::testing::write_zip;
using hub::testing::ZipMember;

// Flips one byte of the stored data of entry `name` (its CRC-32 then fails).
void flip_data_byte(const std::filesystem::path& zip, std::string_view name);

// Overwrites the signature of the local header of entry `name`: the entry can no longer be opened.
void break_local_header(const std::filesystem::path& zip, std::string_view name);

using hub::digest::sha256_hex;

// Deterministic bytes that do not compress to nothing.
std::string sample_bytes(std::size_t size, unsigned seed);

}  // namespace hub::content_package::testing
