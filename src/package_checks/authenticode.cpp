#include "package_checks/authenticode.hpp"

#include <cstdlib>

#include "hub/build_config.hpp"
#include "package_checks/signature_verdict.hpp"
#include "platform/codesign/signature_script.hpp"
#include "platform/codesign/version_script.hpp"

namespace hub::package_checks {

namespace {

// The build's trust anchors; development builds let tests name another file (set and empty: a
// build without anchors).
std::filesystem::path trust_anchors() {
#if HUB_DEV_SERVICE_WIRING
    if (const char* file = std::getenv("HUB_DEV_CODESIGN_CA_FILE")) return file;
#endif
    return build::CODESIGN_CA_FILE;
}

}  // namespace

Result<AuthenticodeSigner> verify_authenticode(const std::filesystem::path& path) {
    auto run = platform::run_signature_script(path, trust_anchors());
    if (!run) return std::unexpected(internal_error(run.error().message));
    return read_signature_verdict(*run, build::EXPECTED_PUBLISHER_SUBJECT);
}

std::optional<std::string> read_module_version(const std::filesystem::path& module) {
    return read_version_output(platform::run_version_script(module));
}

}  // namespace hub::package_checks
