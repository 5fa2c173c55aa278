#pragma once
// The desktop's own services: the folder picker, the default browser and the file manager.

#include <expected>
#include <filesystem>
#include <optional>
#include <string_view>

#include "platform/platform_error.hpp"

namespace hub::platform::desktop {

// Shows the native folder picker on the main thread and waits for it from the calling (worker)
// thread; nothing when the user cancels.
std::optional<std::filesystem::path> pick_folder(std::string_view title);

// Opens a web address in the default browser.
[[nodiscard]] std::expected<void, PlatformError> open_url(std::string_view url);

// Shows a folder or file selected in its parent in the file manager.
[[nodiscard]] std::expected<void, PlatformError> reveal(const std::filesystem::path& path);

}  // namespace hub::platform::desktop
