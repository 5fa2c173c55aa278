/*
 * Produces lower-case hex strings through OpenSSL: random bytes for tokens, and SHA-256 digests of
 * a string or of a file read in 1 MiB blocks. Every digest is built by new_sha256 and finish, and
 * a unique_ptr deleter frees the context. Setup and random-source failures throw, while a file
 * that cannot be opened or read comes back as an error value.
 */
#include "crypto.hpp"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <array>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <vector>

namespace devservice {
namespace {

// Each byte becomes two digits, high nibble first: 0xA5 gives "a5".
std::string to_hex(const unsigned char* data, std::size_t size) {
    static constexpr char DIGITS[] = "0123456789abcdef";
    std::string out;
    out.reserve(size * 2);
    for (std::size_t i = 0; i < size; ++i) {
        out.push_back(DIGITS[data[i] >> 4]);
        out.push_back(DIGITS[data[i] & 0x0f]);
    }
    return out;
}

struct DigestDeleter {
    void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};
using Digest = std::unique_ptr<EVP_MD_CTX, DigestDeleter>;

// Throws instead of returning null, so callers never update an uninitialised context.
Digest new_sha256() {
    Digest ctx(EVP_MD_CTX_new());
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1) {
        throw std::runtime_error("SHA-256 is unavailable");
    }
    return ctx;
}

std::string finish(EVP_MD_CTX* ctx) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> md{};
    unsigned int size = 0;
    // size is the length OpenSSL reports, 32 for SHA-256, so the result is 64 hex characters.
    EVP_DigestFinal_ex(ctx, md.data(), &size);
    return to_hex(md.data(), size);
}

}  // namespace

std::string random_hex(std::size_t bytes) {
    std::vector<unsigned char> buffer(bytes);
    // RAND_bytes takes an int length, hence the cast.
    if (RAND_bytes(buffer.data(), static_cast<int>(buffer.size())) != 1) {
        throw std::runtime_error("the random source failed");
    }
    return to_hex(buffer.data(), buffer.size());
}

std::string sha256_hex(std::string_view data) {
    Digest ctx = new_sha256();
    EVP_DigestUpdate(ctx.get(), data.data(), data.size());
    return finish(ctx.get());
}

std::expected<std::string, std::string> file_sha256_hex(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::unexpected("cannot open " + file.string());
    Digest ctx = new_sha256();
    std::vector<char> block(1 << 20);
    // The loop ends once a read reaches end of file. The final short block is still hashed through
    // gcount before the stream tests false.
    while (in) {
        in.read(block.data(), static_cast<std::streamsize>(block.size()));
        if (in.gcount() > 0)
            EVP_DigestUpdate(ctx.get(), block.data(), static_cast<std::size_t>(in.gcount()));
    }
    // Reaching end of file sets eofbit and failbit, which is expected here; only badbit is treated
    // as a read error.
    if (in.bad()) return std::unexpected("cannot read " + file.string());
    return finish(ctx.get());
}

}  // namespace devservice
