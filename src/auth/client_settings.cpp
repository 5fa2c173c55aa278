#include "auth/client_settings.hpp"

#include "auth/api_state.hpp"
#include "hub/build_config.hpp"

#if HUB_DEV_SERVICE_WIRING
#include <charconv>
#include <cstdlib>
#include <string>
#include <string_view>
#endif

namespace hub::auth {

#if HUB_DEV_SERVICE_WIRING
std::expected<std::optional<int>, HttpError> dev_env_number(const char* name, int max) {
    const char* text = std::getenv(name);
    if (!text || !*text) return std::optional<int>{};
    const std::string_view value(text);
    int number = 0;
    auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), number);
    if (ec != std::errc() || end != value.data() + value.size() || number < 1 || number > max)
        return std::unexpected(HttpError::builder(std::string(name) + " is not a valid number"));
    return std::optional<int>{number};
}

namespace {

// Development builds talk to the local stand-in: trust its throwaway CA, and send connections
// for the service's host to the loopback port named by HUB_DEV_SERVICE_PORT.
std::expected<void, HttpError> add_dev_service(http::HttpClientSettings& settings) {
    settings.ca_file = build::DEV_TLS_CA_FILE;
    auto port = dev_env_number("HUB_DEV_SERVICE_PORT", 65535);
    if (!port) return std::unexpected(port.error());
    if (*port) {
        auto host = http::url_host(build::BACKEND_BASE_URL);
        if (!host) return std::unexpected(HttpError::builder());
        settings.connect_to.push_back(*host + ":443:127.0.0.1:" + std::to_string(**port));
    }
    // Lets tests reach the client's time-out without waiting the full 20 seconds.
    auto timeout_ms = dev_env_number("HUB_DEV_API_TIMEOUT_MS", 3600 * 1000);
    if (!timeout_ms) return std::unexpected(timeout_ms.error());
    if (*timeout_ms) settings.total_timeout = std::chrono::milliseconds(**timeout_ms);
    return {};
}

}  // namespace
#endif

std::expected<http::HttpClientSettings, HttpError> api_client_settings() {
    http::HttpClientSettings settings;
    settings.user_agent = std::string(HUB_USER_AGENT);
    settings.total_timeout = std::chrono::seconds(API_REQUEST_TIMEOUT_SECS);
#if HUB_DEV_SERVICE_WIRING
    if (auto dev = add_dev_service(settings); !dev) return std::unexpected(dev.error());
#endif
    return settings;
}

}  // namespace hub::auth
