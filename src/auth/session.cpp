/*
 * Turns a token reply into the in-memory Session and decides how long its access token is used.
 * The expiry is stored in Unix seconds from a clamped lifetime, and a token counts as fresh only
 * while more than the refresh margin remains.
 */
#include "auth/session.hpp"

#include <algorithm>

namespace hub::auth {

std::int64_t unix_seconds(std::chrono::system_clock::time_point time) {
    const auto since =
        std::chrono::duration_cast<std::chrono::seconds>(time.time_since_epoch()).count();
    return std::max<std::int64_t>(since, 0);
}

std::int64_t unix_now() { return unix_seconds(std::chrono::system_clock::now()); }

std::int64_t session_lifetime(std::optional<std::int64_t> expires_in) {
    if (!expires_in) return SESSION_TTL_DEFAULT_SECS;
    // Example: expires_in 30 becomes 60, 100000 becomes 86400, and 3600 stays 3600.
    return std::clamp(*expires_in, SESSION_TTL_MIN_SECS, SESSION_TTL_MAX_SECS);
}

Session session_from_token_response(records::TokenResponse reply, std::int64_t now) {
    Session session;
    session.access_token = std::move(reply.access_token);
    session.refresh_token = std::move(reply.refresh_token);
    session.user_id = std::move(reply.user.id);
    // A reply without an e-mail leaves email empty, and confirmation follows only from
    // email_confirmed_at being present.
    session.email = reply.user.email ? std::move(*reply.user.email) : std::string();
    session.email_confirmed = reply.user.email_confirmed_at.has_value();
    session.expires_at = now + session_lifetime(reply.expires_in);
    return session;
}

Session session_from_token_response(records::TokenResponse reply) {
    return session_from_token_response(std::move(reply), unix_now());
}

bool access_token_is_fresh(const Session& session, std::int64_t now) {
    // Example: with expires_at 10000 and now 9880, 120 seconds remain, which is not more than the
    // margin, so the token counts as stale.
    return session.expires_at - now > SESSION_REFRESH_MARGIN_SECS;
}

records::Account account_of(const Session& session) {
    return records::Account{session.user_id, session.email, session.email_confirmed};
}

}  // namespace hub::auth
