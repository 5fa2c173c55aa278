/*
 * Keeps the session's access token current. valid_access_token and force_refresh_access_token both
 * take the session lock before anything else and then call refresh_session. refresh_session posts
 * the refresh grant, replaces the session and stores the new refresh token.
 */
#include "auth/tokens.hpp"

#include "auth/credential_store.hpp"
#include "auth/messages.hpp"
#include "auth/token_request.hpp"
#include "base/log.hpp"

namespace hub::auth {

asio::awaitable<Result<std::string>> refresh_session(ApiState& state) {
    std::optional<Session>& slot = state.session;
    // With no session there is nothing to refresh, so this is reported the same way a refused
    // refresh is.
    if (!slot) co_return std::unexpected(hub_error(ErrorKind::SessionExpired, SESSION_ENDED));
    auto renewed = co_await request_token(state, "refresh_token",
                                          refresh_grant_body(slot->refresh_token), true);
    if (!renewed) {
        // Only a refusal clears the session; offline or server errors keep it so a later call can
        // retry. A failed delete of the stored token is ignored.
        if (renewed.error().kind == ErrorKind::SessionExpired) {
            slot.reset();
            (void)co_await delete_refresh_token(state.blocking);
        }
        co_return std::unexpected(std::move(renewed).error());
    }
    slot = std::move(*renewed);
    // A save failure is only logged: the new session is already in memory and its token is still
    // returned.
    if (auto saved = co_await save_refresh_token(state.blocking, slot->refresh_token); !saved)
        log_line(LOG_REFRESH_NOT_SAVED, saved.error().message);
    co_return slot->access_token;
}

asio::awaitable<Result<std::string>> valid_access_token(ApiState& state) {
    auto guard = co_await state.session_lock.lock();
    if (!state.session)
        co_return std::unexpected(hub_error(ErrorKind::SessionExpired, SESSION_ENDED));
    // Freshness is judged against the current unix time.
    if (access_token_is_fresh(*state.session, unix_now())) co_return state.session->access_token;
    co_return co_await refresh_session(state);
}

asio::awaitable<Result<std::string>> force_refresh_access_token(ApiState& state) {
    auto guard = co_await state.session_lock.lock();
    co_return co_await refresh_session(state);
}

}  // namespace hub::auth
