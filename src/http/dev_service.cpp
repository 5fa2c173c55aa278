#include "http/dev_service.hpp"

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
namespace {

// A port number from the environment: digits only, 1 to 65535.
std::expected<std::optional<int>, HttpError> dev_env_number(const char* name, int max) {
    const char* text = std::getenv(name);
    if (!text || !*text) return std::optional<int>{};
    const std::string_view value(text);
    int number = 0;
    auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), number);
    if (ec != std::errc() || end != value.data() + value.size() || number < 1 || number > max)
        return std::unexpected(HttpError{
            CURLE_FAILED_INIT, 0, std::string(name) + " is not a valid number", std::nullopt});
    return std::optional<int>{number};
}

// The service's host as libcurl itself reads it from the origin.
std::expected<std::string, HttpError> origin_host() {
    CURLU* url = curl_url();
    std::string host;
    char* part = nullptr;
    if (url && curl_url_set(url, CURLUPART_URL, build::BACKEND_BASE_URL, 0) == CURLUE_OK &&
        curl_url_get(url, CURLUPART_HOST, &part, 0) == CURLUE_OK) {
        host = part;
        curl_free(part);
    }
    curl_url_cleanup(url);
    if (host.empty())
        return std::unexpected(HttpError{CURLE_URL_MALFORMAT, 0, "builder error", std::nullopt});
    return host;
}

}  // namespace

std::expected<void, HttpError> add_dev_service(http::HttpClientSettings& settings) {
    settings.ca_file = build::DEV_TLS_CA_FILE;
    auto port = dev_env_number("HUB_DEV_SERVICE_PORT", 65535);
    if (!port) return std::unexpected(port.error());
    if (*port) {
        auto host = origin_host();
        if (!host) return std::unexpected(host.error());
        settings.connect_to.push_back(*host + ":443:127.0.0.1:" + std::to_string(**port));
    }
    // Lets tests reach the client's time-out without waiting the full 20 seconds.
    auto timeout_ms = dev_env_number("HUB_DEV_API_TIMEOUT_MS", 3600 * 1000);
    if (!timeout_ms) return std::unexpected(timeout_ms.error());
    if (*timeout_ms) settings.total_timeout = std::chrono::milliseconds(**timeout_ms);
    return {};
}

#else
std::expected<void, HttpError> add_dev_service(HttpClientSettings&) { return {}; }
#endif

}  // namespace hub::http
