#include "app/window_services.hpp"

#include "platform/desktop/desktop.hpp"

namespace hub::app {

void WindowServices::emit(std::string_view event, std::string payload_json) {
    window_.emit(std::string(event), std::move(payload_json));
}

std::optional<std::filesystem::path> WindowServices::pick_folder(std::string_view title) {
    return platform::desktop::pick_folder(title);
}

std::expected<void, platform::PlatformError> WindowServices::open_url(std::string_view url) {
    return platform::desktop::open_url(url);
}

std::expected<void, platform::PlatformError> WindowServices::reveal(
    const std::filesystem::path& path) {
    return platform::desktop::reveal(path);
}

}  // namespace hub::app
