#pragma once
// A signed content package: a ZIP whose "ZORVA-CONTENT.ps1" lists every other member with its size
// and SHA-256. Nothing of it is trusted or placed unless every member matches that signed list.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <variant>

#include "base/hub_error.hpp"
#include "package_checks/authenticode_signer.hpp"
#include "platform/files/work_folder.hpp"
#include "records/manifest.hpp"

namespace hub::content_package {

struct VerifiedContent {
    records::Manifest manifest;
    package_checks::AuthenticodeSigner signer;
    // The destination holding the verified members, when one was asked for: a work folder of
    // this process, removed when this is dropped.
    std::optional<platform::WorkFolder> payload;
};

// Numbers the ".content-check-{pid}-{n}" work folders of this process.
inline std::atomic<std::uint64_t> CONTENT_CHECK_COUNTER{0};

// Where the verified members go: a path at which nothing stands yet, or the first free work name
// in a folder.
using PayloadPlace = std::variant<std::filesystem::path, platform::WorkName>;

// Blocking. With a destination, the verified members end up there under their relative paths,
// complete, through one rename that never replaces anything, for as long as the result's payload
// lives; without one nothing stays behind. The work folder is made through `ops`.
[[nodiscard]] Result<VerifiedContent> verify_content_package(
    const std::filesystem::path& zip, std::string_view expected_slug,
    const std::optional<PayloadPlace>& destination,
    platform::FileOps& ops = platform::system_file_ops());

}  // namespace hub::content_package
