#include "platform/codesign/trust_anchors.hpp"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <limits>
#include <optional>
#include <string>

#include "platform/files/owned_file.hpp"

namespace hub::platform {

namespace {

// Certificates in PEM text, read as the tool reads its anchor file (other blocks, such as keys
// and revocation lists, are skipped); absent when a block cannot be read.
std::optional<int> pem_certificates(const std::string& text) {
    if (text.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        return std::nullopt;
    BIO* bio = BIO_new_mem_buf(text.data(), static_cast<int>(text.size()));
    if (!bio) return std::nullopt;
    STACK_OF(X509_INFO)* infos = PEM_X509_INFO_read_bio(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    // The reader leaves its complaints in the thread's error queue; nothing else reads them.
    ERR_clear_error();
    if (!infos) return std::nullopt;
    int certificates = 0;
    for (int i = 0; i < sk_X509_INFO_num(infos); ++i)
        certificates += sk_X509_INFO_value(infos, i)->x509 != nullptr;
    sk_X509_INFO_pop_free(infos, X509_INFO_free);
    return certificates;
}

}  // namespace

std::expected<void, PlatformError> check_trust_anchors(const std::filesystem::path& anchors) {
    const auto unusable = [&](const std::string& cause) {
        return std::unexpected(
            PlatformError{"could not load the trust anchors " + anchors.string() + ": " + cause});
    };
    const FileResult<std::string> text = read_file(anchors);
    if (!text) return unusable(text.error().description);
    const std::optional<int> certificates = pem_certificates(*text);
    if (!certificates) return unusable("a certificate in it cannot be read");
    if (*certificates == 0) return unusable("it holds no certificate");
    return {};
}

}  // namespace hub::platform
