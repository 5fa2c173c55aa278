#pragma once
// Manifest JSON and signed-manifest documents written for tests.

#include <cstdint>
#include <string>
#include <vector>

namespace hub::content_package::testing {

struct ManifestMember {
    std::string path;
    std::uint64_t bytes = 0;
    std::string sha256;
};

// A block of the right shape; only the parser's layout rules look at it.
inline const std::string FakeSignature =
    "# SIG # Begin signature block\n# MIIaZQYJKoZIhvcNAQcCoIIaVjCCGlICAQExDzANBglghkgBZQME\n"
    "# SIG # End signature block\n";

// total_bytes is the sum of the members' sizes.
std::string manifest_json(const std::string& slug, const std::string& version,
                          const std::vector<ManifestMember>& entries);

// "<# ZORVA-CONTENT-V1", the JSON, "#>" and a signature block of the right shape.
std::string signed_document(const std::string& json);

// The document before signing: header, JSON and closing marker, with line ends `eol`.
std::string unsigned_document(const std::string& json, const std::string& eol = "\n");

}  // namespace hub::content_package::testing
