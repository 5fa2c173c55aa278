// How long a session's access token is good, and what a token reply makes of the session.
#include <gtest/gtest.h>

#include "auth/session.hpp"
#include "auth/session_tasks.hpp"
#include "case_names.hpp"

namespace hub::auth {
namespace {

// The reply varies only expires_in; its user carries just an id, with email and confirmation time
// absent.
records::TokenResponse reply(std::optional<std::int64_t> expires_in) {
    return {"access", "refresh", expires_in, {"user-1", std::nullopt, std::nullopt}};
}

struct LifetimeCase : hub::testing::NamedCase {
    std::optional<std::int64_t> expires_in;
    std::int64_t lifetime;
};

class Lifetime : public ::testing::TestWithParam<LifetimeCase> {};

// The cases show the clamp: an absent lifetime defaults to 3600, anything under 60 (zero,
// negatives, INT64_MIN) becomes 60, and anything over 86400 (up to INT64_MAX) becomes 86400.
// expires_at is now plus that, e.g. 1'000'000 + 59 is clamped to 1'000'060.
TEST_P(Lifetime, ExpiresInIsHeldToItsRange) {
    const Session s = session_from_token_response(reply(GetParam().expires_in), 1'000'000);
    EXPECT_EQ(s.expires_at, 1'000'000 + GetParam().lifetime);
}

INSTANTIATE_TEST_SUITE_P(Sessions, Lifetime,
                         ::testing::Values(LifetimeCase{"absent", std::nullopt, 3600},
                                           LifetimeCase{"zero", 0, 60},
                                           LifetimeCase{"negative", -5, 60},
                                           LifetimeCase{"just under a minute", 59, 60},
                                           LifetimeCase{"one minute", 60, 60},
                                           LifetimeCase{"just over a minute", 61, 61},
                                           LifetimeCase{"one day", 86400, 86400},
                                           LifetimeCase{"just over a day", 86401, 86400},
                                           LifetimeCase{"largest", INT64_MAX, 86400},
                                           LifetimeCase{"smallest", INT64_MIN, 60}),
                         hub::testing::case_name);

// A token is fresh only while expires_at minus now is strictly above 120. At 9'879 there are 121
// seconds left, so it is fresh; at 9'880 exactly 120 remain, so it is not.
TEST(Sessions, TokenIsUsedOnlyWhileMoreThan120SecondsRemain) {
    Session s;
    s.expires_at = 10'000;
    EXPECT_TRUE(access_token_is_fresh(s, 10'000 - 121));
    EXPECT_FALSE(access_token_is_fresh(s, 10'000 - 120));
    EXPECT_FALSE(access_token_is_fresh(s, 10'000));
    EXPECT_FALSE(access_token_is_fresh(s, 20'000));
    // Lifetimes of 60 to 120 seconds never give a usable cached token.
    for (std::int64_t life : {60, 100, 120}) {
        const Session short_lived = session_from_token_response(reply(life), 5'000);
        EXPECT_FALSE(access_token_is_fresh(short_lived, 5'000)) << life;
    }
    EXPECT_TRUE(access_token_is_fresh(session_from_token_response(reply(121), 5'000), 5'000));
}

// unix_seconds drops sub-second parts, so 1'999 ms gives 1. It turns times before the epoch into
// 0, so a clock an hour before 1970 gives expires_at = 0 + 3600.
TEST(Sessions, ClockBefore1970CountsAsZero) {
    using namespace std::chrono;
    EXPECT_EQ(unix_seconds(system_clock::time_point(seconds(-50))), 0);
    EXPECT_EQ(unix_seconds(system_clock::time_point(milliseconds(1'999))), 1);
    const Session s = session_from_token_response(
        reply(std::nullopt), unix_seconds(system_clock::time_point(-hours(1))));
    EXPECT_EQ(s.expires_at, 3600);
}

// An absent email becomes empty and an absent confirmation time means unconfirmed. A present
// confirmation time counts as confirmed even when it is an empty string.
TEST(Sessions, UserFieldsAndConfirmation) {
    records::TokenResponse r = reply(100);
    Session s = session_from_token_response(r, 0);
    EXPECT_EQ(s.access_token, "access");
    EXPECT_EQ(s.refresh_token, "refresh");
    EXPECT_EQ(s.user_id, "user-1");
    EXPECT_EQ(s.email, "");
    EXPECT_FALSE(s.email_confirmed);

    r.user.email = "a@b.test";
    r.user.email_confirmed_at = "";
    s = session_from_token_response(r, 0);
    EXPECT_EQ(s.email, "a@b.test");
    EXPECT_TRUE(s.email_confirmed);
    const records::Account account = account_of(s);
    EXPECT_EQ(records::account_response(account),
              R"({"id":"user-1","email":"a@b.test","email_confirmed":true})");
}

// Surrounding whitespace, including non-ASCII spaces and a tab, is trimmed from the email only.
// Inner spaces in the email and every space in the password are kept.
TEST(Sessions, PasswordGrantTrimsTheEmailOnly) {
    EXPECT_EQ(password_grant_body(" \u00A0a@b.test\u3000\t", "  pw  "),
              R"({"email":"a@b.test","password":"  pw  "})");
    EXPECT_EQ(password_grant_body("a b@c", ""), R"({"email":"a b@c","password":""})");
}

}  // namespace
}  // namespace hub::auth
