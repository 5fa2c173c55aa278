#pragma once
// The trust anchors a signature is judged against, loaded here before the checking tool is run:
// the tool refuses every signature alike when its anchor file is missing or holds no certificate,
// which would read as "not signed" instead of as a check that could not run.

#include <expected>
#include <filesystem>

#include "platform/platform_error.hpp"

namespace hub::platform {

// Succeeds when `anchors` is a readable PEM file with at least one certificate, as the tool reads
// it; otherwise says which file and why, in words a message can carry.
[[nodiscard]] std::expected<void, PlatformError> check_trust_anchors(
    const std::filesystem::path& anchors);

}  // namespace hub::platform
