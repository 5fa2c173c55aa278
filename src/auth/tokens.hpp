#pragma once
// Access tokens for requests: the cached one while it is good, a refreshed one otherwise. The
// session lock is held from the check through the whole refresh, so tasks that ask together
// cause one refresh.

#include <asio/awaitable.hpp>
#include <optional>
#include <string>

#include "auth/api_state.hpp"

namespace hub::auth {

// Refreshes the state's session; the caller holds the session lock throughout. A refusal that
// ends the session empties it and deletes the stored token; other failures change nothing.
asio::awaitable<Result<std::string>> refresh_session(ApiState& state);

asio::awaitable<Result<std::string>> valid_access_token(ApiState& state);
// Refreshes whatever the token's age: after the service has refused the token.
asio::awaitable<Result<std::string>> force_refresh_access_token(ApiState& state);

}  // namespace hub::auth
