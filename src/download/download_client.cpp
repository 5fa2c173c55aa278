#include "download/download_client.hpp"

#include "auth/client_settings.hpp"
#include "http/dev_service.hpp"

namespace hub::download {

std::expected<std::shared_ptr<http::HttpClient>, HttpError> build_download_client() {
    // The account client's user agent and, in development builds, its stand-in wiring.
    auto settings = auth::api_client_settings();
    if (!settings) return std::unexpected(settings.error());
    settings->connect_timeout = DOWNLOAD_CONNECT_TIMEOUT_SECS;
    settings->stall_timeout = DOWNLOAD_READ_TIMEOUT_SECS;
    settings->total_timeout = DOWNLOAD_TOTAL_TIMEOUT_SECS;
    settings->raw_body = true;
    // Development builds: lets tests reach the stalled-reply time-out without waiting a minute.
    auto stall = http::dev_env_number("HUB_DEV_DOWNLOAD_STALL_SECS", 3600);
    if (!stall) return std::unexpected(stall.error());
    if (*stall) settings->stall_timeout = std::chrono::seconds(**stall);
    return http::HttpClient::build(std::move(*settings));
}

}  // namespace hub::download
