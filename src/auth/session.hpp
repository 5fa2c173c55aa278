#pragma once
// The signed-in session held in memory, and the rules for how long its access token is good.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "records/auth_records.hpp"

namespace hub::auth {

inline constexpr std::int64_t SESSION_TTL_MIN_SECS = 60;
inline constexpr std::int64_t SESSION_TTL_MAX_SECS = 86400;
inline constexpr std::int64_t SESSION_TTL_DEFAULT_SECS = 3600;
inline constexpr std::int64_t SESSION_REFRESH_MARGIN_SECS = 120;

struct Session {
    std::string access_token;
    std::string refresh_token;
    std::string user_id;
    std::string email;
    bool email_confirmed = false;
    // Unix seconds at which the access token counts as expired.
    std::int64_t expires_at = 0;
};

// Whole seconds since 1970, the fraction dropped; a time before 1970 counts as 0.
std::int64_t unix_seconds(std::chrono::system_clock::time_point time);
std::int64_t unix_now();

// The token's lifetime: `expires_in` held to 60..86400, or 3600 when the reply has none.
std::int64_t session_lifetime(std::optional<std::int64_t> expires_in);

Session session_from_token_response(records::TokenResponse reply, std::int64_t now);
Session session_from_token_response(records::TokenResponse reply);

// A cached access token is used only while more than the margin remains.
bool access_token_is_fresh(const Session& session, std::int64_t now);

records::Account account_of(const Session& session);

}  // namespace hub::auth
