#pragma once
// The stand-in for the signature script that Windows runs through PowerShell: it judges a file's
// Authenticode signature with osslsigncode against the build's trust anchors and answers with
// the exit status and the output text that script would give, one compact JSON verdict
// {"valid":…,"subject":…,"thumbprint":…}. The caller reads that text by the same rules it
// would apply to PowerShell's.

#include <expected>
#include <filesystem>

#include "platform/platform_error.hpp"
#include "platform/process/child_process.hpp"

namespace hub::platform {

// The name under which the target path reaches the checking tool's environment.
inline constexpr const char* VERIFY_TARGET_VARIABLE = "ZORVA_VERIFY_TARGET";

// `anchors`: the file of trusted root certificates; empty means no signature is ever valid.
// Fails only when the tool cannot be started or waited for.
std::expected<ChildOutcome, PlatformError> run_signature_script(
    const std::filesystem::path& target, const std::filesystem::path& anchors);

}  // namespace hub::platform
