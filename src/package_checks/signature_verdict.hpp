#pragma once
// How the output of the signature and version scripts is read: the acceptance rules of a
// signature verdict and the form of a product version, apart from the running of the scripts.

#include <optional>
#include <string>
#include <string_view>

#include "base/hub_error.hpp"
#include "package_checks/authenticode_signer.hpp"
#include "platform/process/child_process.hpp"

namespace hub::package_checks {

inline constexpr std::string_view VERDICT_FAILED_MESSAGE =
    "Windows could not validate that plug-in's Authenticode signature.";
inline constexpr std::string_view VERDICT_UNREADABLE_MESSAGE =
    "Windows returned an unreadable signature verdict.";
inline constexpr std::string_view NOT_SIGNED_MESSAGE = "That Windows plug-in is not signed.";
inline constexpr std::string_view NOT_OUR_SIGNATURE_MESSAGE =
    "That plug-in is not signed by ZORVA Works, or has been altered since it was. Nothing was "
    "installed.";

// The publisher subject is always this long; a build setting of any other length matches nothing.
inline constexpr std::size_t PUBLISHER_SUBJECT_BYTES = 57;

// The signer, when the script's exit code and output show a valid signature by `expected_subject`.
[[nodiscard]] Result<AuthenticodeSigner> read_signature_verdict(const platform::ChildOutcome& run,
                                                                std::string_view expected_subject);

// "major.minor.patch" from the version script's output; absent for a failed run or any other form.
std::optional<std::string> read_version_output(const platform::ChildOutcome& run);

}  // namespace hub::package_checks
