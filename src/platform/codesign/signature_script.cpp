#include "platform/codesign/signature_script.hpp"

#include <openssl/pkcs7.h>
#include <openssl/x509.h>

#include <optional>
#include <string>

#include "base/json_quote.hpp"
#include "base/try.hpp"
#include "platform/codesign/signature_blob.hpp"
#include "platform/codesign/trust_anchors.hpp"
#include "platform/codesign/windows_name.hpp"

namespace hub::platform {

namespace {

constexpr const char* TOOL = "osslsigncode";

struct Signer {
    std::string subject;
    std::string thumbprint;
};

ChildCommand tool_command(const std::filesystem::path& target, std::vector<std::string> args) {
    return {TOOL, std::move(args), {{VERIFY_TARGET_VARIABLE, target.string()}}};
}

std::optional<Signer> signer_of_der(const std::string& der) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(der.data());
    PKCS7* p7 = d2i_PKCS7(nullptr, &bytes, static_cast<long>(der.size()));
    if (!p7) return std::nullopt;
    std::optional<Signer> signer;
    // The signer is named by its signer info; the first embedded certificate may be another.
    STACK_OF(X509)* signers =
        PKCS7_type_is_signed(p7) ? PKCS7_get0_signers(p7, nullptr, 0) : nullptr;
    if (signers && sk_X509_num(signers) > 0) {
        X509* cert = sk_X509_value(signers, 0);
        signer = Signer{windows_name(X509_get_subject_name(cert)), windows_thumbprint(cert)};
    }
    sk_X509_free(signers);
    PKCS7_free(p7);
    return signer;
}

// The signer named by the file's own signature; absent for a file without a readable one.
std::expected<std::optional<Signer>, PlatformError> read_signer(
    const std::filesystem::path& target) {
    const std::optional<std::string> blob = HUB_TRY(read_signature_blob(target));
    if (!blob) return std::optional<Signer>{};
    return signer_of_der(*blob);
}

// The tool answers 0 for a valid signature and 1 for every refusal; anything else, or a signal,
// means it did not come to a verdict.
std::expected<bool, PlatformError> tool_finds_valid(const std::filesystem::path& target,
                                                    const std::filesystem::path& anchors) {
    const ChildOutcome verified = HUB_TRY(run_child(
        tool_command(target, {"verify", "-in", target.string(), "-CAfile", anchors.string()})));
    const std::string failed = std::string("could not run \"") + TOOL + "\": ";
    if (verified.killed)
        return std::unexpected(PlatformError{failed + "stopped by signal " +
                                             std::to_string(verified.exit_code - 128)});
    if (verified.exit_code != 0 && verified.exit_code != 1)
        return std::unexpected(
            PlatformError{failed + "ended with exit code " + std::to_string(verified.exit_code)});
    return verified.exit_code == 0;
}

void append_optional(std::string& out, const std::optional<Signer>& signer,
                     std::string Signer::*field) {
    if (signer)
        append_json_string(out, (*signer).*field);
    else
        out += "null";
}

}  // namespace

std::expected<ChildOutcome, PlatformError> run_signature_script(
    const std::filesystem::path& target, const std::filesystem::path& anchors) {
    const std::optional<Signer> signer = HUB_TRY(read_signer(target));
    // A file without a signer is refused for that alone: no tool needs to judge it. Without
    // trust anchors nothing is valid: the tool would otherwise fall back to the system's roots.
    // An anchor file the tool cannot use makes it refuse every signature, so it is no verdict.
    bool valid = false;
    if (signer && !anchors.empty()) {
        HUB_TRY(check_trust_anchors(anchors));
        valid = HUB_TRY(tool_finds_valid(target, anchors));
    }

    ChildOutcome outcome;
    outcome.out = valid ? R"({"valid":true,"subject":)" : R"({"valid":false,"subject":)";
    append_optional(outcome.out, signer, &Signer::subject);
    outcome.out += R"(,"thumbprint":)";
    append_optional(outcome.out, signer, &Signer::thumbprint);
    outcome.out += "}\r\n";
    return outcome;
}

}  // namespace hub::platform
