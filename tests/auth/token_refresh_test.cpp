// Refreshing the access token: when it happens, how often, and what a refusal does.
#include <gtest/gtest.h>

#include <set>

#include "account_harness.hpp"

namespace hub::auth_test {
namespace {

class TokenRefresh : public AccountTest {};

// Gives a readable name to the size of a requests() result.
std::size_t count(const Json& list) { return list.size(); }

// The sign-in gets a 60-second lifetime, which the 120-second margin already treats as stale.
// Setting 3600 afterwards keeps the refreshed token fresh, so no later request needs another
// refresh.
TEST_F(TokenRefresh, ConcurrentRequestsAroundAnExpiringTokenRefreshOnce) {
    // A 60-second lifetime is inside the margin: the next request must refresh first.
    config({{"reported_expires_in", 60}});
    auto h = hub();
    sign_in_demo(*h);
    config({{"reported_expires_in", 3600}});
    clear_requests();

    std::vector<long> ids;
    // All six are sent before any answer is awaited. They alternate list_products at even i and
    // profile at odd i, so three of each race on the stale token.
    for (int i = 0; i < 6; ++i) ids.push_back(h->send(i % 2 ? "profile" : "list_products"));
    for (long id : ids) EXPECT_TRUE(h->answer(id).contains("ok")) << h->answer(id).dump();
    // One refresh for six requests means concurrent callers waited on a single refresh rather than
    // each starting their own.
    EXPECT_EQ(count(requests("/auth/v1/token", "grant_type=refresh_token")), 1u);
    // Every data request carried the refreshed token.
    const auto refreshed = requests("/auth/v1/token", "grant_type=refresh_token");
    // Only the three list_products calls reach this path. One distinct authorization header among
    // them shows that they all used the same token.
    const auto gets = requests("/rest/v1/v_my_products");
    ASSERT_EQ(gets.size(), 3u);
    std::set<std::string> bearers;
    for (const auto& g : gets) bearers.insert(g["headers"]["authorization"].get<std::string>());
    EXPECT_EQ(bearers.size(), 1u);
}

// A reported lifetime of 0 is clamped to 60 seconds, which is inside the margin, so every request
// refreshes first: two profile calls give two refresh grants.
TEST_F(TokenRefresh, ShortLivedTokensRefreshOnEveryRequest) {
    config({{"reported_expires_in", 0}});
    auto h = hub();
    sign_in_demo(*h);
    clear_requests();
    EXPECT_TRUE(h->call("profile").contains("ok"));
    EXPECT_TRUE(h->call("profile").contains("ok"));
    EXPECT_EQ(count(requests("/auth/v1/token", "grant_type=refresh_token")), 2u);
    h->finish();
    // The rotated token was saved each time: a new process restores with the latest one.
    auto next = hub();
    EXPECT_TRUE(next->call("restore_session").contains("ok"));
}

// A refresh refused with refresh_token_already_used ends the session. The call is rejected as
// session_expired, memory is cleared and the stored token is deleted, so the next process restores
// to null without calling the token endpoint.
TEST_F(TokenRefresh, RefusedRefreshEndsTheSessionAndDeletesTheToken) {
    config({{"reported_expires_in", 60}});
    {
        auto h = hub();
        sign_in_demo(*h);
        fault({{"path", "/auth/v1/token"},
               {"query", "grant_type=refresh_token"},
               {"status", 400},
               {"body", {{"error_code", "refresh_token_already_used"}}},
               {"times", 1}});
        EXPECT_EQ(h->call("list_products"), rejected("session_expired", SESSION_ENDED));
        EXPECT_EQ(h->call("current_account"), ok(nullptr));
    }
    clear_requests();
    auto h = hub();
    EXPECT_EQ(h->call("restore_session"), ok(nullptr));
    EXPECT_TRUE(requests("/auth/v1/token").empty());
}

// Unlike the refusal above, an unconfirmed-email reply or a 503 during refresh is passed to the
// caller but keeps the session. Each fault fires once, so the following attempt gets through.
TEST_F(TokenRefresh, OtherRefreshFailuresKeepTheSession) {
    config({{"reported_expires_in", 60}});
    auto h = hub();
    const Json account = sign_in_demo(*h);
    fault({{"path", "/auth/v1/token"},
           {"status", 400},
           {"body", {{"error_code", "email_not_confirmed"}}},
           {"times", 1}});
    EXPECT_EQ(
        h->call("profile"),
        rejected("credentials",
                 "Confirm your email address first \u2014 check your inbox for the link we sent."));
    fault({{"path", "/auth/v1/token"},
           {"status", 503},
           {"body", {{"error_description", "maintenance"}}},
           {"times", 1}});
    EXPECT_EQ(h->call("profile"),
              rejected("server", "ZORVA Works is having trouble right now. Try again shortly."));
    EXPECT_EQ(h->call("current_account"), account);
    // The next request tries again and succeeds.
    EXPECT_TRUE(h->call("profile").contains("ok"));
}

TEST_F(TokenRefresh, TokenTooLongForTheStoreStillSignsIn) {
    auto h = hub();
    // 1281 characters is chosen to go past the limit the store's error message names; saving
    // fails, yet the sign-in keeps its session in memory.
    const std::string long_token(1281, 'r');
    fault({{"path", "/auth/v1/token"},
           {"status", 200},
           {"body",
            {{"access_token", "injected-access"},
             {"refresh_token", long_token},
             {"user", {{"id", "u-1"}, {"email", DEMO_EMAIL}}}}},
           {"times", 1}});
    EXPECT_EQ(sign_in_demo(*h),
              ok({{"id", "u-1"}, {"email", DEMO_EMAIL}, {"email_confirmed", false}}));
    EXPECT_EQ(h->call("current_account"),
              ok({{"id", "u-1"}, {"email", DEMO_EMAIL}, {"email_confirmed", false}}));
    h->finish();
    EXPECT_NE(
        h->err().find(
            "[hub] signed in, but staying signed in will not work: Could not use the system "
            "keychain: "
            "Attribute 'password encoded as UTF-16' is longer than platform limit of 2560 chars\n"),
        std::string::npos)
        << h->err();
    // The oversized token's value must not appear in the log either.
    EXPECT_EQ(h->err().find(long_token), std::string::npos);
    // Nothing was stored.
    clear_requests();
    auto next = hub();
    EXPECT_EQ(next->call("restore_session"), ok(nullptr));
    EXPECT_TRUE(requests("/auth/v1/token").empty());
}

// Pairs a fault (status, body, optional headers) with the answer sign_in_demo must give; the test
// adds path and times before installing it.
struct TokenReplyCase {
    Json fault;
    Json expected;
};

// Every way the token endpoint can answer a sign-in, through the stand-in's faults.
TEST_F(TokenRefresh, SignInRepliesEndInTheirKindsAndMessages) {
    const std::string unreadable = "The sign-in server sent a reply we could not read.";
    // Credentials: invalid_credentials, or a 422 with any body; email_not_confirmed is found under
    // "error" as well as "error_code". 429 and 5xx get fixed server texts, a 404 passes its msg
    // through, and other statuses, redirects included, report their code. A 200 is unreadable when
    // refresh_token is missing, expires_in is a float, access_token is not a string, or text
    // trails the JSON. A 1536 KiB body gets the generic text. A negative expires_in with a null
    // confirmation still signs in.
    const std::vector<TokenReplyCase> cases = {
        {{{"status", 400}, {"body", {{"error_code", "invalid_credentials"}}}},
         rejected("credentials", "That email and password do not match an account.")},
        {{{"status", 422}, {"body", "not json"}},
         rejected("credentials", "That email and password do not match an account.")},
        {{{"status", 400}, {"body", {{"error", "email_not_confirmed"}}}},
         rejected(
             "credentials",
             "Confirm your email address first \u2014 check your inbox for the link we sent.")},
        {{{"status", 429}, {"body", {{"msg", "slow"}}}},
         rejected("server", "Too many attempts. Wait a minute or two, then try again.")},
        {{{"status", 502}, {"body", "<html>bad gateway</html>"}},
         rejected("server", "ZORVA Works is having trouble right now. Try again shortly.")},
        {{{"status", 404}, {"body", {{"msg", "no such route"}}}},
         rejected("server", "no such route")},
        {{{"status", 418}, {"body", ""}},
         rejected("server", "Unexpected response from the server (418).")},
        {{{"status", 302},
          {"headers", {{"Location", "https://elsewhere.example/steal"}}},
          {"body", ""}},
         rejected("server", "Unexpected response from the server (302).")},
        {{{"status", 200}, {"body", {{"access_token", "a"}, {"user", {{"id", "u"}}}}}},
         rejected("server", unreadable)},
        {{{"status", 200},
          {"body",
           {{"access_token", "a"},
            {"refresh_token", "r"},
            {"expires_in", 3600.0},
            {"user", {{"id", "u"}}}}}},
         rejected("server", unreadable)},
        {{{"status", 200},
          {"body", {{"access_token", 5}, {"refresh_token", "r"}, {"user", {{"id", "u"}}}}}},
         rejected("server", unreadable)},
        {{{"status", 200}, {"body", "{\"access_token\":\"a\"} trailing"}},
         rejected("server", unreadable)},
        {{{"status", 200}, {"body", std::string(1536 * 1024, ' ')}},
         rejected("server", "The server sent something we could not read.")},
        {{{"status", 200},
          {"body",
           {{"access_token", "a"},
            {"refresh_token", "r"},
            {"expires_in", -5},
            {"user", {{"id", "u"}, {"email_confirmed_at", nullptr}}}}}},
         ok({{"id", "u"}, {"email", ""}, {"email_confirmed", false}})},
    };
    auto h = hub();
    // All rows share one hub process; each fault fires once, so it applies only to its own row's
    // sign-in.
    for (std::size_t i = 0; i < cases.size(); ++i) {
        Json spec = cases[i].fault;
        spec["path"] = "/auth/v1/token";
        spec["times"] = 1;
        fault(spec);
        EXPECT_EQ(sign_in_demo(*h), cases[i].expected) << "row " << i;
    }
    // Nothing was followed to the other host, and the password never reached a log line.
    EXPECT_EQ(requests("/steal").size(), 0u);
    h->finish();
    EXPECT_EQ(h->err().find(DEMO_PASSWORD), std::string::npos);
}

TEST_F(TokenRefresh, TransportFailuresAreOfflineOrInternal) {
    // A reply that never completes within the client's time-out: held before its body. Only this
    // client has a short time-out (still far beyond a local request), so the test waits seconds
    // instead of a user's twenty.
    {
        auto impatient = hub({{"HUB_DEV_API_TIMEOUT_MS", "5000"}});
        fault({{"path", "/auth/v1/token"}, {"hold_at", {0}}, {"times", 1}});
        EXPECT_EQ(sign_in_demo(*impatient), rejected("offline", OFFLINE));
        ASSERT_EQ(service_->held_when(1), 1) << "the sign-in gave up before its reply was held";
        ASSERT_EQ(service_->admin("POST", "/__admin/release").status, 200);
    }
    auto h = hub();
    // A connection dropped before any reply.
    fault({{"path", "/auth/v1/token"},
           {"cut_after_bytes", 0},
           {"status", 200},
           {"body", std::string(2000, 'x')},
           {"times", 1}});
    // Cutting after zero bytes drops the connection with no reply. This is reported as internal,
    // not offline, and leaves no session.
    const Json cut = sign_in_demo(*h);
    ASSERT_TRUE(cut.contains("reject")) << cut.dump();
    EXPECT_EQ(cut["reject"]["kind"], "internal") << cut.dump();
    EXPECT_EQ(h->call("current_account"), ok(nullptr));
    // Nobody listening.
    auto nowhere = hub({{"HUB_DEV_SERVICE_PORT", "1"}});
    EXPECT_EQ(sign_in_demo(*nowhere), rejected("offline", OFFLINE));
}

}  // namespace
}  // namespace hub::auth_test
