/*
 * Accepts a digest text only if it is 64 characters of 0-9 and a-f; any upper-case letter fails
 * it.
 */
#include "base/sha256_hex.hpp"

#include <algorithm>
#include <cstddef>

namespace hub {

namespace {
constexpr std::size_t SHA256_HEX_BYTES = 64;
}  // namespace

bool is_sha256_hex(std::string_view text) {
    return text.size() == SHA256_HEX_BYTES && std::ranges::all_of(text, [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

}  // namespace hub
