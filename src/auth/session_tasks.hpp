#pragma once
// Signing in and out, the current account, and restoring the session from the stored token.

#include <asio/awaitable.hpp>
#include <optional>
#include <string>

#include "auth/api_state.hpp"
#include "records/auth_records.hpp"

namespace hub::auth {

inline constexpr std::string_view LOGOUT_PATH = "/auth/v1/logout";

// {"email": trimmed e-mail, "password": password unchanged}
std::string password_grant_body(std::string_view email, std::string_view password);

asio::awaitable<Result<records::Account>> sign_in(ApiState& state, std::string email,
                                                  std::string password);
asio::awaitable<Status> sign_out(ApiState& state);
asio::awaitable<std::optional<records::Account>> current_account(ApiState& state);
asio::awaitable<Result<std::optional<records::Account>>> restore_session(ApiState& state);

}  // namespace hub::auth
