#include "download/download_client.hpp"

#include "auth/client_settings.hpp"
#include "base/try.hpp"
#include "http/dev_service.hpp"

namespace hub::download {

std::expected<http::HttpClientSettings, HttpError> download_client_settings() {
    // The account client's user agent and, in development builds, its stand-in wiring.
    http::HttpClientSettings settings = HUB_TRY(auth::api_client_settings());
    settings.connect_timeout = DOWNLOAD_CONNECT_TIMEOUT_SECS;
    settings.stall_timeout = DOWNLOAD_READ_TIMEOUT_SECS;
    settings.total_timeout = DOWNLOAD_TOTAL_TIMEOUT_SECS;
    settings.raw_body = true;
    // Larger pieces: fewer writes and hash calls per gigabyte, still one bounded buffer.
    settings.receive_buffer_bytes = 512 * 1024;
    // Development builds: lets tests reach the stalled-reply time-out without waiting a minute.
    const auto stall = HUB_TRY(http::dev_env_number("HUB_DEV_DOWNLOAD_STALL_SECS", 3600));
    if (stall) settings.stall_timeout = std::chrono::seconds(*stall);
    return settings;
}

std::expected<std::shared_ptr<http::HttpClient>, HttpError> build_download_client() {
    return http::HttpClient::build(HUB_TRY(download_client_settings()));
}

}  // namespace hub::download
