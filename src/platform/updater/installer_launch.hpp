#pragma once
// The hand-over of a self-update: the verified installer is written to a private temporary
// folder and started on its own, detached from this process (its own session, no terminal, no
// inherited output), so that it outlives the application it is about to replace.

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform_error.hpp"

namespace hub::platform {

// Succeeds once the installer runs; the caller then ends the process. The installer file stays,
// as it must: it is running.
std::expected<void, PlatformError> start_installer_detached(
    std::string_view installer_bytes, const std::vector<std::string>& arguments);

}  // namespace hub::platform
