#pragma once
// Whether a file carries a valid code signature of the one expected publisher, and what a VST3
// module says its product version is.

#include <filesystem>
#include <optional>
#include <string>

#include "base/hub_error.hpp"
#include "package_checks/authenticode_signer.hpp"

namespace hub::package_checks {

// Blocking: runs the signature verdict for `path` and applies the acceptance rules.
[[nodiscard]] Result<AuthenticodeSigner> verify_authenticode(const std::filesystem::path& path);

// "major.minor.patch" from the module's ProductVersion; absent on any problem.
std::optional<std::string> read_module_version(const std::filesystem::path& module);

}  // namespace hub::package_checks
