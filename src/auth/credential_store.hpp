#pragma once
// The session's refresh token in the user's credential store, so a restart stays signed in.
// The keychain_* calls block; save and delete run them on the blocking pool.

#include <asio/awaitable.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "base/hub_error.hpp"
#include "runtime/blocking_pool.hpp"

namespace hub::auth {

inline constexpr std::string_view CREDENTIAL_SERVICE = "app.zorvaworks.hub";
inline constexpr std::string_view CREDENTIAL_USER = "supabase-refresh-token";

// The stored token, or nothing when there is no entry or no keychain on the session bus (logged).
// A refused read is logged and reported with a fixed message.
[[nodiscard]] Result<std::optional<std::string>> keychain_read_refresh_token();
// Fails also without a keychain, so a sign-in can say that it will not be kept.
[[nodiscard]] Status keychain_write_refresh_token(std::string token);
// A missing entry, or no keychain on the session bus, counts as deleted.
[[nodiscard]] Status keychain_delete_refresh_token();

asio::awaitable<Status> save_refresh_token(runtime::BlockingPool& blocking, std::string token);
asio::awaitable<Status> delete_refresh_token(runtime::BlockingPool& blocking);

}  // namespace hub::auth
