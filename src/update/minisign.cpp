/*
 * Parses minisign key and signature files, each arriving as Base64 text of the whole file, into
 * fixed-size byte arrays, and checks signatures with libsodium's Ed25519. Reading unwraps the
 * outer Base64 and splits the lines. It then decodes each payload line and checks its exact length
 * and two-byte algorithm tag before copying fields from fixed offsets. verify_minisign takes a key
 * and a signature from the two readers and requires matching key ids before any cryptographic
 * check.
 */
#include "update/minisign.hpp"

#include <sodium.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

namespace hub::update {

namespace {

constexpr std::string_view UNTRUSTED_PREFIX = "untrusted comment:";
constexpr std::string_view TRUSTED_PREFIX = "trusted comment: ";
constexpr std::string_view LEGACY_ALGORITHM = "Ed";
constexpr std::string_view PREHASHED_ALGORITHM = "ED";

bool sodium_ready() {
    // sodium_init runs only on the first call; the static local keeps its outcome for every later
    // call.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

std::optional<std::string> base64_decode(std::string_view text) {
    // Room for the decoded bytes: each group of 4 Base64 characters gives at most 3 bytes, plus
    // slack for a final partial group.
    std::string out(text.size() / 4 * 3 + 3, '\0');
    std::size_t length = 0;
    const char* end = nullptr;
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(),
                          text.size(), "\r\n", &length, &end,
                          sodium_base64_VARIANT_ORIGINAL) != 0 ||
        end != text.data() + text.size())
        return std::nullopt;
    out.resize(length);
    return out;
}

// The lines of a key or signature file; a final line feed ends the last line, CR before LF is
// dropped.
std::vector<std::string_view> lines_of(std::string_view text) {
    std::vector<std::string_view> lines;
    // The loop stops once the text is used up, so "a\r\nb\n" gives "a" and "b" with no empty last
    // line, while an empty line in the middle is kept.
    while (!text.empty()) {
        const auto at = text.find('\n');
        auto line = text.substr(0, at);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        if (at == std::string_view::npos) break;
        text.remove_prefix(at + 1);
    }
    return lines;
}

template <std::size_t N>
void copy_bytes(std::array<std::uint8_t, N>& to, std::string_view from) {
    // Precondition: `from` holds at least N bytes; each caller checks the decoded length first.
    std::copy_n(reinterpret_cast<const std::uint8_t*>(from.data()), N, to.begin());
}

}  // namespace

std::string minisign_key_id_text(const std::array<std::uint8_t, 8>& key_id) {
    std::string text;
    char pair[3];
    // Bytes are printed last to first, so the bytes 01 02 03 04 05 06 07 08 become
    // "0807060504030201".
    for (auto it = key_id.rbegin(); it != key_id.rend(); ++it) {
        std::snprintf(pair, sizeof pair, "%02X", *it);
        text += pair;
    }
    return text;
}

UpdaterResult<MinisignPublicKey> read_minisign_public_key(std::string_view base64_key_file) {
    const auto file = base64_decode(base64_key_file);
    if (!file) return updater_error("the updater's public key is not Base64 text");
    auto lines = lines_of(*file);
    // The untrusted comment line is optional and dropped; exactly one line, the key, must remain.
    if (!lines.empty() && lines.front().starts_with(UNTRUSTED_PREFIX)) lines.erase(lines.begin());
    if (lines.size() != 1)
        return updater_error("the updater's public key is not a minisign public key");
    const auto key = base64_decode(lines.front());
    // The key line decodes to 42 bytes: the "Ed" tag, the 8-byte key id at offset 2 and the
    // 32-byte Ed25519 key at offset 10.
    if (!key || key->size() != 2 + 8 + 32 ||
        std::string_view(*key).substr(0, 2) != LEGACY_ALGORITHM)
        return updater_error("the updater's public key is not a minisign public key");
    MinisignPublicKey out;
    copy_bytes(out.key_id, std::string_view(*key).substr(2, 8));
    copy_bytes(out.key, std::string_view(*key).substr(10, 32));
    return out;
}

UpdaterResult<MinisignSignature> read_minisign_signature(std::string_view base64_signature_file) {
    const auto file = base64_decode(base64_signature_file);
    if (!file) return updater_error("the signature is not Base64 text");
    const auto lines = lines_of(*file);
    // The four lines must be the untrusted comment, the signature, the trusted comment and the
    // global signature, in that order.
    if (lines.size() != 4 || !lines[0].starts_with(UNTRUSTED_PREFIX) ||
        !lines[2].starts_with(TRUSTED_PREFIX))
        return updater_error("the signature is not a minisign signature");
    const auto signature = base64_decode(lines[1]);
    const auto global = base64_decode(lines[3]);
    // The signature line is 74 bytes (tag, 8-byte key id, 64-byte signature); the global line is a
    // bare 64-byte signature.
    if (!signature || signature->size() != 2 + 8 + 64 || !global || global->size() != 64)
        return updater_error("the signature is not a minisign signature");
    const auto algorithm = std::string_view(*signature).substr(0, 2);
    if (algorithm != LEGACY_ALGORITHM && algorithm != PREHASHED_ALGORITHM)
        return updater_error("the signature uses an algorithm this updater does not know");
    MinisignSignature out;
    out.prehashed = algorithm == PREHASHED_ALGORITHM;
    copy_bytes(out.key_id, std::string_view(*signature).substr(2, 8));
    copy_bytes(out.signature, std::string_view(*signature).substr(10, 64));
    // Only the text after the prefix is kept, and that text is what the global signature is
    // checked over below.
    out.trusted_comment = std::string(lines[2].substr(TRUSTED_PREFIX.size()));
    copy_bytes(out.global_signature, *global);
    return out;
}

UpdaterResult<void> verify_minisign(const MinisignPublicKey& key,
                                    const MinisignSignature& signature, std::string_view data) {
    if (!sodium_ready()) return updater_error("the signature library could not be started");
    // A key id mismatch fails before any cryptography and reports both ids in minisign's printed
    // form.
    if (signature.key_id != key.key_id)
        return updater_error("the signature was made with another key (key id " +
                             minisign_key_id_text(signature.key_id) + ", expected " +
                             minisign_key_id_text(key.key_id) + ")");
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
    std::array<unsigned char, crypto_generichash_BYTES_MAX> digest{};
    const unsigned char* message = bytes;
    unsigned long long message_size = data.size();
    // Prehashed signatures cover the 64-byte BLAKE2b digest of the data instead of the data
    // itself.
    if (signature.prehashed) {
        crypto_generichash(digest.data(), digest.size(), bytes, data.size(), nullptr, 0);
        message = digest.data();
        message_size = digest.size();
    }
    if (crypto_sign_verify_detached(signature.signature.data(), message, message_size,
                                    key.key.data()) != 0)
        return updater_error("the signature does not verify against the public key");
    // The global signature covers the 64 raw signature bytes followed by the trusted comment, so
    // changing either makes this check fail.
    std::string global_message(reinterpret_cast<const char*>(signature.signature.data()),
                               signature.signature.size());
    global_message += signature.trusted_comment;
    if (crypto_sign_verify_detached(signature.global_signature.data(),
                                    reinterpret_cast<const unsigned char*>(global_message.data()),
                                    global_message.size(), key.key.data()) != 0)
        return updater_error(
            "the signature's trusted comment does not verify against the public key");
    return {};
}

}  // namespace hub::update
