#pragma once
// Where the single-instance lock and socket live.

#include <expected>
#include <filesystem>
#include <string_view>

#include "platform/platform_error.hpp"

namespace hub::platform {

// $XDG_RUNTIME_DIR when set to a folder; else "<id>-<uid>" in the temp folder, created private
// to this user and refused when anyone else could reach into it.
[[nodiscard]] std::expected<std::filesystem::path, PlatformError> instance_folder(
    std::string_view id);

}  // namespace hub::platform
