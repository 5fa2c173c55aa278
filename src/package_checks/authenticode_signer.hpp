#pragma once
// The signer a signature verdict names for a file it accepts.

#include <string>

namespace hub::package_checks {

struct AuthenticodeSigner {
    std::string subject;
    // "{subject} ({thumbprint})", or the subject alone without a thumbprint.
    std::string origin;

    friend bool operator==(const AuthenticodeSigner&, const AuthenticodeSigner&) = default;
};

}  // namespace hub::package_checks
