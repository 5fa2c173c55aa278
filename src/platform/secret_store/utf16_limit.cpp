/*
 * Measures UTF-8 text by the size of its UTF-16 form, the unit in which the secret limit is set.
 */
#include "platform/secret_store/utf16_limit.hpp"

#include "base/utf8.hpp"

namespace hub::platform::secret_store {

std::size_t utf16_byte_length(std::string_view utf8) {
    std::size_t units = 0;
    while (!utf8.empty()) {
        const Utf8Step step = decode_utf8(utf8);
        // "é" (U+00E9) takes one code unit and so 2 bytes; U+1F600 is beyond the basic plane and
        // takes a surrogate pair, 4 bytes.
        units += step.code_point >= 0x10000 ? 2 : 1;
        utf8.remove_prefix(step.length);
    }
    return units * 2;
}

}  // namespace hub::platform::secret_store
