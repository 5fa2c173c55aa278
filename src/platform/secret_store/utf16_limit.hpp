#pragma once
// The credential store's limit on a secret, measured in its UTF-16 form.

#include <cstddef>
#include <string_view>

namespace hub::platform::secret_store {

inline constexpr std::size_t SECRET_LIMIT_BYTES = 2560;

// Bytes of the UTF-16 form of UTF-8 text: two per code unit, a surrogate pair for code points
// beyond the basic plane.
std::size_t utf16_byte_length(std::string_view utf8);

}  // namespace hub::platform::secret_store
