/*
 * Verifies a file's code signature against the build's trust anchors and expected publisher, and
 * reads a VST3 bundle's version and signer. Each call first checks the bundle's layout to find its
 * module, then runs a platform script on that module and reads the script's output.
 */
#include "install/authenticode.hpp"

#include "hub/build_config.hpp"
#include "install/signature_verdict.hpp"
#include "install/windows_package.hpp"
#include "platform/codesign/signature_script.hpp"
#include "platform/codesign/version_script.hpp"

namespace hub::install {

Result<AuthenticodeSigner> verify_authenticode(const std::filesystem::path& path) {
    auto run = platform::run_signature_script(path, build::CODESIGN_CA_FILE);
    // A script that could not run says nothing about the signature, so it becomes an internal
    // error, not a refusal.
    if (!run) return std::unexpected(internal_error(run.error().message));
    return read_signature_verdict(*run, build::EXPECTED_PUBLISHER_SUBJECT);
}

std::optional<std::string> read_product_version(const std::filesystem::path& bundle) {
    auto module = check_vst3_bundle(bundle);
    if (!module) return std::nullopt;
    return read_version_output(platform::run_version_script(*module));
}

Result<std::optional<std::string>> bundle_signer(const std::filesystem::path& bundle) {
    const auto module = check_vst3_bundle(bundle);
    // A refused layout is carried as this signer's error, so one test below decides both cases.
    auto signer = module ? verify_authenticode(*module)
                         : Result<AuthenticodeSigner>(std::unexpected(module.error()));
    if (signer) return std::move(signer->subject);
    // Only Untrusted errors, from the layout or the signature, mean an absent signer; every other
    // kind is passed on.
    if (signer.error().kind == ErrorKind::Untrusted) return std::nullopt;
    return std::unexpected(std::move(signer).error());
}

}  // namespace hub::install
