#include "platform/codesign/signature_script.hpp"

#include <openssl/pkcs7.h>
#include <openssl/x509.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "base/json_quote.hpp"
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

// A private folder for the extracted signature, removed again on every path.
class ScratchFolder {
  public:
    ScratchFolder() {
        std::error_code ec;
        std::string pattern =
            (std::filesystem::temp_directory_path(ec) / "hub-signer-XXXXXX").string();
        if (!ec && ::mkdtemp(pattern.data())) path_ = pattern;
    }
    ~ScratchFolder() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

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

// The signer certificate of `target`, absent for a file without a readable signature.
std::expected<std::optional<Signer>, ChildOutcome> read_signer(
    const std::filesystem::path& target) {
    ScratchFolder scratch;
    if (scratch.path().empty()) return std::optional<Signer>{};
    const std::filesystem::path der_file = scratch.path() / "signature.der";
    auto extracted = run_child(tool_command(
        target, {"extract-signature", "-in", target.string(), "-out", der_file.string()}));
    if (!extracted) return std::optional<Signer>{};
    if (extracted->killed) return std::unexpected(*extracted);
    if (extracted->exit_code != 0) return std::optional<Signer>{};
    std::ifstream in(der_file, std::ios::binary);
    const std::string der{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return signer_of_der(der);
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
    // Without trust anchors nothing is valid: the tool would otherwise fall back to the
    // system's web roots.
    bool valid = false;
    if (!anchors.empty()) {
        auto verified = run_child(
            tool_command(target, {"verify", "-in", target.string(), "-CAfile", anchors.string()}));
        if (!verified) return std::unexpected(verified.error());
        if (verified->killed) return ChildOutcome{verified->exit_code, true, {}, verified->err};
        valid = verified->exit_code == 0;
    }
    auto signer = read_signer(target);
    if (!signer) return ChildOutcome{signer.error().exit_code, true, {}, signer.error().err};

    ChildOutcome outcome;
    outcome.out = valid ? R"({"valid":true,"subject":)" : R"({"valid":false,"subject":)";
    append_optional(outcome.out, *signer, &Signer::subject);
    outcome.out += R"(,"thumbprint":)";
    append_optional(outcome.out, *signer, &Signer::thumbprint);
    outcome.out += "}\r\n";
    return outcome;
}

}  // namespace hub::platform
