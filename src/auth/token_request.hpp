#pragma once
// The token endpoint of the authentication service (password and refresh grants), and the
// table that turns its refusals into what the user is told.

#include <asio/awaitable.hpp>
#include <cstdint>
#include <string>
#include <string_view>

#include "auth/api_state.hpp"
#include "auth/session.hpp"
#include "base/hub_error.hpp"
#include "http/http_client.hpp"

namespace hub::auth {

inline constexpr std::string_view TOKEN_PATH = "/auth/v1/token?grant_type=";

// `body_json` is sent as it is. `during_refresh` decides whether a refusal ends the session
// (refresh, restore) or means wrong credentials (sign-in).
asio::awaitable<Result<Session>> request_token(const ApiState& state, std::string_view grant,
                                               std::string body_json, bool during_refresh);

HubError auth_error_message(std::uint16_t status, std::string_view body, bool during_refresh);

// {"refresh_token": token}
std::string refresh_grant_body(std::string_view refresh_token);

}  // namespace hub::auth
