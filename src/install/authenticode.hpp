#pragma once
// Whether a file carries a valid code signature of the one expected publisher, and what a VST3
// bundle's module says about itself (its product version and its signer).

#include <filesystem>
#include <optional>
#include <string>

#include "base/hub_error.hpp"

namespace hub::install {

// The signer of a file that passed verify_authenticode.
struct AuthenticodeSigner {
    std::string subject;
    // "{subject} ({thumbprint})", or the subject alone without a thumbprint.
    std::string origin;

    friend bool operator==(const AuthenticodeSigner&, const AuthenticodeSigner&) = default;
};

// Blocking: runs the signature verdict for `path` and applies the acceptance rules.
Result<AuthenticodeSigner> verify_authenticode(const std::filesystem::path& path);

// "major.minor.patch" from the bundle module's ProductVersion; absent on any problem.
std::optional<std::string> read_product_version(const std::filesystem::path& bundle);

// The subject of the bundle module's signer; absent when the bundle's layout or its module's
// signature is refused. A check that could not run says nothing about the bundle: it is an
// internal error, never an absent signer.
Result<std::optional<std::string>> bundle_signer(const std::filesystem::path& bundle);

}  // namespace hub::install
