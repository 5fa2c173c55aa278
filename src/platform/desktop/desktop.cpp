/*
 * Builds without desktop services: the folder picker answers as if cancelled, and opening
 * addresses or revealing files fails with a message.
 */
#include "platform/desktop/desktop.hpp"

namespace hub::platform::desktop {

std::optional<std::filesystem::path> pick_folder(std::string_view) { return std::nullopt; }

std::expected<void, PlatformError> open_url(std::string_view) {
    return std::unexpected(PlatformError{"opening web addresses is not available"});
}

std::expected<void, PlatformError> reveal(const std::filesystem::path&) {
    return std::unexpected(PlatformError{"revealing files is not available"});
}

}  // namespace hub::platform::desktop
