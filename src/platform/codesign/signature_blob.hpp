#pragma once
// The Authenticode signature a file carries, as the DER bytes of its PKCS#7 SignedData, read in
// this process: from a module's certificate table (data directory 4, the first WIN_CERTIFICATE
// of revision 2.0 holding signed data) or from a PowerShell script's signature block. Only the
// signature is read here; whether it is valid is for the checking tool to say.

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/codesign/pe_image.hpp"
#include "platform/platform_error.hpp"

namespace hub::platform {

// Absent when the image has no certificate table or no signed-data entry in it.
std::optional<std::string> pe_signature_blob(const ReadAt& read_at);

// The base64 lines between "# SIG # Begin signature block" and "# SIG # End signature block",
// decoded; absent without a complete block.
std::optional<std::string> script_signature_blob(std::string_view text);

// The signature of the file at `path`, a module (it starts with "MZ") or a script; absent for a
// file without one. Fails when the file cannot be opened or read.
[[nodiscard]] std::expected<std::optional<std::string>, PlatformError> read_signature_blob(
    const std::filesystem::path& path);

}  // namespace hub::platform
