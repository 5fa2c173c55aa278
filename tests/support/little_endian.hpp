#pragma once
// Integers appended to a byte string in little-endian order, as ZIP and PE files store them.

#include <cstdint>
#include <string>

namespace hub::testing {

inline void put_le(std::string& out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}
inline void put16(std::string& out, std::uint64_t value) { put_le(out, value, 2); }
inline void put32(std::string& out, std::uint64_t value) { put_le(out, value, 4); }
inline void put64(std::string& out, std::uint64_t value) { put_le(out, value, 8); }

}  // namespace hub::testing
