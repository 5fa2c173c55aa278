#pragma once
// The stand-in for the signature script that Windows runs through PowerShell: it reads the signer
// from the file's own signature in this process, has osslsigncode judge the signature against the
// build's trust anchors (one child process, none for a file without a signer), and answers with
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
// Fails when no verdict could be reached: the file cannot be read, the anchor file is missing,
// unreadable or holds no certificate, or the tool cannot be started, is stopped by a signal or
// ends with an exit code other than its verdict's 0 or 1.
[[nodiscard]] std::expected<ChildOutcome, PlatformError> run_signature_script(
    const std::filesystem::path& target, const std::filesystem::path& anchors);

}  // namespace hub::platform
