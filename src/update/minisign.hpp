#pragma once
// minisign signatures (Ed25519): the public key as the updater's configuration holds it (Base64
// text of a minisign public-key file) and the signature as a release feed carries it (Base64 text
// of a minisign signature file). Both the prehashed ("ED", BLAKE2b-512 of the file) and the
// legacy ("Ed", the file itself) signatures verify, and so must the global signature over the
// trusted comment.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "update/updater_error.hpp"

namespace hub::update {

struct MinisignPublicKey {
    std::array<std::uint8_t, 8> key_id{};
    std::array<std::uint8_t, 32> key{};
};

struct MinisignSignature {
    bool prehashed = false;
    std::array<std::uint8_t, 8> key_id{};
    std::array<std::uint8_t, 64> signature{};
    std::string trusted_comment;
    std::array<std::uint8_t, 64> global_signature{};
};

[[nodiscard]] UpdaterResult<MinisignPublicKey> read_minisign_public_key(
    std::string_view base64_key_file);
[[nodiscard]] UpdaterResult<MinisignSignature> read_minisign_signature(
    std::string_view base64_signature_file);

// Succeeds only when `data` carries a signature of `key` and its trusted comment is intact.
[[nodiscard]] UpdaterResult<void> verify_minisign(const MinisignPublicKey& key,
                                                  const MinisignSignature& signature,
                                                  std::string_view data);

// The key id as minisign prints it: the little-endian number in upper-case hex.
std::string minisign_key_id_text(const std::array<std::uint8_t, 8>& key_id);

}  // namespace hub::update
