#pragma once
// The HTTPS client of one download: no redirects, a connect time-out, a limit on how long the
// reply may deliver nothing, a day for the whole transfer, and bodies exactly as sent.

#include <chrono>
#include <memory>

#include "http/http_client.hpp"

namespace hub::download {

inline constexpr std::chrono::seconds DOWNLOAD_CONNECT_TIMEOUT_SECS{20};
inline constexpr std::chrono::seconds DOWNLOAD_READ_TIMEOUT_SECS{60};
inline constexpr std::chrono::seconds DOWNLOAD_TOTAL_TIMEOUT_SECS{86400};

// The settings of that client.
[[nodiscard]] std::expected<http::HttpClientSettings, HttpError> download_client_settings();

// A new client for every download, never shared with the account client.
[[nodiscard]] std::expected<std::shared_ptr<http::HttpClient>, HttpError> build_download_client();

}  // namespace hub::download
