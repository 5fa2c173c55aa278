#pragma once
// The settings of the API client: the user agent and total time-out always; in development
// builds also the stand-in service's CA and the mapping of the service's host to its port.

#include <expected>
#include <optional>

#include "http/http_client.hpp"

namespace hub::auth {

[[nodiscard]] std::expected<http::HttpClientSettings, HttpError> api_client_settings();

}  // namespace hub::auth
