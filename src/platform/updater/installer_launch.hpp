#pragma once
// The hand-over of a self-update: the verified installer is written to a private temporary
// folder and started on its own, detached from this process (its own session, no terminal, no
// inherited output), so that it outlives the application it is about to replace.

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform_error.hpp"

namespace hub::platform {

// Succeeds once the installer runs; the caller then ends the process. The installer file stays,
// as it must: it is running.
[[nodiscard]] std::expected<void, PlatformError> start_installer_detached(
    std::string_view installer_bytes, const std::vector<std::string>& arguments);

// The installer's file: a new folder under $TMPDIR (else /tmp) that only this user may enter,
// holding "installer", which only this user may read, write and run.
[[nodiscard]] std::expected<std::filesystem::path, PlatformError> write_installer(
    std::string_view bytes);

// Writes `bytes` to `file` as a new file that only this user may read, write and run; anything
// already at `file`, a link included, is an error and stays as it was.
[[nodiscard]] std::expected<void, PlatformError> write_private_executable(
    const std::filesystem::path& file, std::string_view bytes);

}  // namespace hub::platform
