#pragma once
// The text form of a SHA-256 digest as this program writes and accepts it: exactly 64 characters,
// each 0-9 or a-f (upper-case letters are refused, so two texts of one digest compare equal).

#include <string_view>

namespace hub {

bool is_sha256_hex(std::string_view text);

}  // namespace hub
