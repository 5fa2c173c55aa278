#include "http/dev_service.hpp"

#include "base/try.hpp"
#include "http/url_parts.hpp"
#include "hub/build_config.hpp"

#if HUB_DEV_SERVICE_WIRING
#include <charconv>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#endif

namespace hub::http {

#if HUB_DEV_SERVICE_WIRING
std::expected<std::optional<int>, HttpError> dev_env_number(const char* name, int max) {
    const char* text = std::getenv(name);
    // An unset or empty variable means no override, not an error.
    if (!text || !*text) return std::optional<int>{};
    const std::string_view value(text);
    int number = 0;
    auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), number);
    // The whole value must parse and lie in 1..max. For the port, "8443" passes, while "8443x",
    // "0" and "70000" are refused.
    if (ec != std::errc() || end != value.data() + value.size() || number < 1 || number > max)
        return std::unexpected(HttpError::builder(std::string(name) + " is not a valid number"));
    return std::optional<int>{number};
}

std::expected<void, HttpError> add_dev_service(http::HttpClientSettings& settings) {
    settings.ca_file = build::DEV_TLS_CA_FILE;
    const std::optional<int> port = HUB_TRY(dev_env_number("HUB_DEV_SERVICE_PORT", 65535));
    if (port) {
        auto host = url_host(build::BACKEND_BASE_URL);
        if (!host) return std::unexpected(HttpError::builder());
        settings.connect_to.push_back(*host + ":443:127.0.0.1:" + std::to_string(*port));
    }
    // Lets tests reach the client's time-out without waiting the full 20 seconds.
    const std::optional<int> timeout_ms =
        HUB_TRY(dev_env_number("HUB_DEV_API_TIMEOUT_MS", 3600 * 1000));
    if (timeout_ms) settings.total_timeout = std::chrono::milliseconds(*timeout_ms);
    return {};
}

#else
std::expected<void, HttpError> add_dev_service(HttpClientSettings&) { return {}; }
std::expected<std::optional<int>, HttpError> dev_env_number(const char*, int) {
    return std::optional<int>{};
}
#endif

}  // namespace hub::http
