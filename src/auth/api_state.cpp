/*
 * Builds the shared HTTPS client from the API settings. A failure in either step becomes a
 * HubError, and the client is handed out as a shared read-only pointer.
 */
#include "auth/api_state.hpp"

#include "auth/client_settings.hpp"

namespace hub::auth {

Result<std::shared_ptr<const http::HttpClient>> build_api_client() {
    auto settings = api_client_settings();
    if (!settings) return std::unexpected(hub_error_from_http(settings.error()));
    auto client = http::HttpClient::build(std::move(*settings));
    if (!client) return std::unexpected(hub_error_from_http(client.error()));
    return std::shared_ptr<const http::HttpClient>(std::move(*client));
}

}  // namespace hub::auth
