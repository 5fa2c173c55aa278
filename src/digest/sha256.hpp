#pragma once
// SHA-256 fed piece by piece, so a file is hashed while it streams past (OpenSSL underneath).

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace hub::digest {

using Sha256Digest = std::array<std::uint8_t, 32>;

class Sha256 {
  public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void update(std::string_view bytes);
    Sha256Digest finish();
    // finish(), written as 64 lower-case hexadecimal characters.
    std::string hex_digest();

  private:
    struct State;
    std::unique_ptr<State> state_;
};

// 64 lower-case hexadecimal characters.
std::string digest_hex(const Sha256Digest& digest);

// The SHA-256 of `bytes` in hexadecimal.
std::string sha256_hex(std::string_view bytes);

}  // namespace hub::digest
