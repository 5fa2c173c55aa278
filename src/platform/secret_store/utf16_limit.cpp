#include "platform/secret_store/utf16_limit.hpp"

namespace hub::platform::secret_store {

std::size_t utf16_byte_length(std::string_view utf8) {
    std::size_t units = 0;
    for (unsigned char c : utf8) {
        if ((c & 0xC0) == 0x80) continue;  // continuation byte
        units += (c >= 0xF0) ? 2 : 1;
    }
    return units * 2;
}

}  // namespace hub::platform::secret_store
