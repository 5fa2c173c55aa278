#include "package_checks/authenticode.hpp"

#include "hub/build_config.hpp"
#include "package_checks/signature_verdict.hpp"
#include "platform/codesign/signature_script.hpp"
#include "platform/codesign/version_script.hpp"

namespace hub::package_checks {

Result<AuthenticodeSigner> verify_authenticode(const std::filesystem::path& path) {
    auto run = platform::run_signature_script(path, build::CODESIGN_CA_FILE);
    if (!run) return std::unexpected(internal_error(run.error().message));
    return read_signature_verdict(*run, build::EXPECTED_PUBLISHER_SUBJECT);
}

std::optional<std::string> read_module_version(const std::filesystem::path& module) {
    return read_version_output(platform::run_version_script(module));
}

}  // namespace hub::package_checks
