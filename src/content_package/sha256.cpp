/*
 * Wraps an OpenSSL digest context held by a unique_ptr whose deleter frees it: the constructor
 * starts SHA-256, update feeds bytes, and hex_digest finishes the context.
 */
#include "content_package/sha256.hpp"

#include <openssl/evp.h>

#include <stdexcept>

namespace hub::content_package {

void Sha256::Free::operator()(evp_md_ctx_st* context) const { EVP_MD_CTX_free(context); }

Sha256::Sha256() : context_(EVP_MD_CTX_new()) {
    // Only an exhausted heap makes these fail; that is a fault, not a verdict.
    if (!context_ || EVP_DigestInit_ex(context_.get(), EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("SHA-256 is unavailable");
}

void Sha256::update(std::string_view bytes) {
    if (EVP_DigestUpdate(context_.get(), bytes.data(), bytes.size()) != 1)
        throw std::runtime_error("SHA-256 update failed");
}

std::string Sha256::hex_digest() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context_.get(), digest, &length) != 1)
        throw std::runtime_error("SHA-256 final failed");
    static constexpr char DIGITS[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(length * 2);
    // Each byte yields its high nibble and then its low one, so 0xA7 becomes "a7", and SHA-256's
    // 32 bytes give 64 characters.
    for (unsigned int i = 0; i < length; ++i) {
        hex.push_back(DIGITS[digest[i] >> 4]);
        hex.push_back(DIGITS[digest[i] & 0x0F]);
    }
    return hex;
}

}  // namespace hub::content_package
