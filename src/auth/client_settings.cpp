/*
 * Fills the API client settings: the user agent, a total time-out of API_REQUEST_TIMEOUT_SECS
 * seconds, and whatever add_dev_service contributes, checked through HUB_TRY.
 */
#include "auth/client_settings.hpp"

#include "auth/api_state.hpp"
#include "http/dev_service.hpp"

namespace hub::auth {

std::expected<http::HttpClientSettings, HttpError> api_client_settings() {
    http::HttpClientSettings settings;
    settings.user_agent = std::string(HUB_USER_AGENT);
    settings.total_timeout = std::chrono::seconds(API_REQUEST_TIMEOUT_SECS);
    HUB_TRY(http::add_dev_service(settings));
    return settings;
}

}  // namespace hub::auth
