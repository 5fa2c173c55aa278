#include "auth/api_state.hpp"

#include "auth/client_settings.hpp"

namespace hub::auth {

Result<std::shared_ptr<ApiState>> build_api_state() {
    auto settings = api_client_settings();
    if (!settings) return std::unexpected(hub_error_from_http(settings.error()));
    auto client = http::HttpClient::build(std::move(*settings));
    if (!client) return std::unexpected(hub_error_from_http(client.error()));
    auto state = std::make_shared<ApiState>();
    state->client = std::move(*client);
    return state;
}

}  // namespace hub::auth
