// Opening a web address in the default browser.

#include <gio/gio.h>

#include <string>

#include "platform/desktop/desktop.hpp"
#include "platform/desktop/gio_error.hpp"

namespace hub::platform::desktop {

std::expected<void, PlatformError> open_url(std::string_view url) {
    const std::string address(url);
    GError* error = nullptr;
    if (!g_app_info_launch_default_for_uri(address.c_str(), nullptr, &error))
        return std::unexpected(take_error(error));
    return {};
}

}  // namespace hub::platform::desktop
