// sign_in, sign_out, current_account and restore_session end to end: the stand-in over TLS and
// the real keyring, across processes.
#include <gtest/gtest.h>

#include "account_harness.hpp"
#include "hub/build_config.hpp"

namespace hub::auth_test {
namespace {

class SessionCommands : public AccountTest {};

TEST_F(SessionCommands, SignInStaysSignedInAcrossProcesses) {
    Json account;
    {
        auto first = hub();
        EXPECT_EQ(first->call("current_account"), ok(nullptr));
        // A leading blank and a trailing no-break space are not part of the address.
        account = first->call(
            "sign_in", {{"email", " demo@zorvaworks.test\u00A0"}, {"password", DEMO_PASSWORD}});
        ASSERT_TRUE(account.contains("ok")) << account.dump();
        EXPECT_EQ(account["ok"]["email"], DEMO_EMAIL);
        EXPECT_EQ(account["ok"]["email_confirmed"], true);
        EXPECT_EQ(first->call("current_account"), account);
        EXPECT_EQ(first->finish(), 0);
        EXPECT_EQ(first->err(), "");
    }
    const Json grant = requests("/auth/v1/token", "grant_type=password").at(0);
    EXPECT_EQ(Json::parse(grant["body"].get<std::string>()),
              Json::parse(R"({"email":"demo@zorvaworks.test","password":"demo-password-1"})"));
    EXPECT_EQ(grant["headers"]["user-agent"], "ZORVA-Hub/0.1.11");
    EXPECT_EQ(grant["headers"]["apikey"], devservice_test::API_KEY);
    EXPECT_FALSE(grant["headers"].contains("authorization"));

    for (int run = 0; run < 2; ++run) {
        auto next = hub();
        EXPECT_EQ(next->call("current_account"), ok(nullptr));
        EXPECT_EQ(next->call("restore_session"), account) << run;
        // With a session in memory nothing more is read or sent.
        EXPECT_EQ(next->call("restore_session"), account);
        EXPECT_TRUE(next->call("profile").contains("ok"));
        EXPECT_EQ(next->finish(), 0);
    }
    // Each restore used the refresh token the previous one stored (the stand-in refuses reuse).
    EXPECT_EQ(requests("/auth/v1/token", "grant_type=refresh_token").size(), 2u);
}

TEST_F(SessionCommands, FailedSignInKeepsThePreviousSession) {
    auto h = hub();
    const Json account = sign_in_demo(*h);
    EXPECT_EQ(h->call("sign_in", {{"email", DEMO_EMAIL}, {"password", "wrong"}}),
              rejected("credentials", "That email and password do not match an account."));
    EXPECT_EQ(
        h->call("sign_in", {{"email", UNCONFIRMED_EMAIL}, {"password", DEMO_PASSWORD}}),
        rejected("credentials",
                 "Confirm your email address first \u2014 check your inbox for the link we sent."));
    EXPECT_EQ(h->call("current_account"), account);
    EXPECT_TRUE(h->call("list_products").contains("ok"));
    // Signing in again replaces the session without logging the old one out.
    EXPECT_EQ(sign_in_demo(*h), account);
    EXPECT_TRUE(requests("/auth/v1/logout").empty());
    h->finish();
    EXPECT_EQ(h->err().find("wrong"), std::string::npos);
}

TEST_F(SessionCommands, SignOutEndsTheSessionAndForgetsTheToken) {
    {
        auto h = hub();
        const Json account = sign_in_demo(*h);
        const std::string access = requests("/auth/v1/token").at(0).dump();
        EXPECT_EQ(h->call("sign_out"), ok(nullptr));
        EXPECT_EQ(h->call("current_account"), ok(nullptr));
        EXPECT_EQ(h->call("profile"), rejected("session_expired", SESSION_ENDED));
        const auto logout = requests("/auth/v1/logout");
        ASSERT_EQ(logout.size(), 1u);
        EXPECT_TRUE(
            logout[0]["headers"]["authorization"].get<std::string>().starts_with("Bearer "));
        // Without a session nothing is sent, and the answer is still null.
        EXPECT_EQ(h->call("sign_out"), ok(nullptr));
        EXPECT_EQ(requests("/auth/v1/logout").size(), 1u);
    }
    clear_requests();
    auto later = hub();
    EXPECT_EQ(later->call("restore_session"), ok(nullptr));
    EXPECT_TRUE(requests("/auth/v1/token").empty());
}

TEST_F(SessionCommands, SignOutWhileOfflineStillSignsOut) {
    {
        auto h = hub();
        sign_in_demo(*h);
        service_->stop();
        EXPECT_EQ(h->call("sign_out"), ok(nullptr));
        EXPECT_EQ(h->call("current_account"), ok(nullptr));
    }
    service_ = std::make_unique<devservice_test::DevService>(fs::path(DEVSERVICE_DEFAULT_SEED));
    auto later = hub();
    EXPECT_EQ(later->call("restore_session"), ok(nullptr));
    EXPECT_TRUE(requests("/auth/v1/token").empty());
}

TEST_F(SessionCommands, SignOutAndSignInTogetherKeepTheNewSignIn) {
    // A sign-out that overlaps a sign-in must not delete the token the sign-in stores. The
    // stand-in holds the sign-out's logout call (its reply, whatever it says, changes nothing)
    // while the sign-in runs from start to end.
    Json account;
    {
        auto h = hub();
        account = sign_in_demo(*h);
        fault({{"path", "/auth/v1/logout"},
               {"status", 200},
               {"body", Json::object()},
               {"hold_at", {0}},
               {"times", 1}});
        const long out = h->send("sign_out");
        ASSERT_EQ(service_->held_when(1), 1);
        EXPECT_EQ(h->call("sign_in", {{"email", DEMO_EMAIL}, {"password", DEMO_PASSWORD}}),
                  account);
        ASSERT_EQ(service_->admin("POST", "/__admin/release").status, 200);
        EXPECT_EQ(h->answer(out), ok(nullptr));
        EXPECT_EQ(h->call("current_account"), account);
        EXPECT_EQ(h->finish(), 0);
    }
    // Memory and the store agree: the next run is signed in.
    clear_requests();
    auto later = hub();
    EXPECT_EQ(later->call("restore_session"), account);
}

TEST_F(SessionCommands, ATokenThatWouldBreakAHeaderLineIsUnreadable) {
    // A token with a line break would add a header of its own to every later request.
    for (const char* token : {"a\r\nX-Injected: 1", "a\nb", "tab\tinside", "del\x7f"}) {
        fault({{"path", "/auth/v1/token"},
               {"status", 200},
               {"body",
                {{"access_token", token},
                 {"refresh_token", "r"},
                 {"expires_in", 3600},
                 {"user", {{"id", "u"}}}}},
               {"times", 1}});
        auto h = hub();
        EXPECT_EQ(h->call("sign_in", {{"email", DEMO_EMAIL}, {"password", DEMO_PASSWORD}}),
                  rejected("server", "The sign-in server sent a reply we could not read."))
            << token;
        EXPECT_EQ(h->call("current_account"), ok(nullptr));
    }
}

TEST_F(SessionCommands, RestoreRefusedOrOffline) {
    {
        auto h = hub();
        sign_in_demo(*h);
    }
    // Offline: the error, and the stored token stays for the next try.
    {
        auto h = hub({{"HUB_DEV_SERVICE_PORT", "1"}});
        EXPECT_EQ(h->call("restore_session"), rejected("offline", OFFLINE));
    }
    // An unconfirmed address: kind credentials, and the token is kept.
    fault({{"path", "/auth/v1/token"},
           {"status", 400},
           {"body", {{"error_code", "email_not_confirmed"}}},
           {"times", 1}});
    {
        auto h = hub();
        EXPECT_EQ(
            h->call("restore_session"),
            rejected(
                "credentials",
                "Confirm your email address first \u2014 check your inbox for the link we sent."));
        EXPECT_EQ(h->call("current_account"), ok(nullptr));
    }
    // A refusal: null, and the token is deleted.
    fault({{"path", "/auth/v1/token"},
           {"status", 401},
           {"body", {{"error_code", "refresh_token_not_found"}}},
           {"times", 1}});
    {
        auto h = hub();
        EXPECT_EQ(h->call("restore_session"), ok(nullptr));
    }
    clear_requests();
    auto h = hub();
    EXPECT_EQ(h->call("restore_session"), ok(nullptr));
    EXPECT_TRUE(requests("/auth/v1/token").empty());
}

// A burst of session and data commands at once: every call is answered exactly once and the
// driver ends normally.
TEST_F(SessionCommands, ABurstOfConcurrentCommandsIsAnsweredInFull) {
    auto h = hub();
    std::vector<long> ids{
        h->send("sign_in", {{"email", "demo@zorvaworks.test"}, {"password", "demo-password-1"}})};
    for (int i = 0; i < 12; ++i)
        for (const char* command :
             {"list_products", "profile", "restore_session", "current_account"})
            ids.push_back(h->send(command));
    for (long id : ids) {
        const Json answer = h->answer(id);
        EXPECT_TRUE(answer.contains("ok") || answer.contains("reject")) << answer.dump();
    }
    EXPECT_TRUE(h->call("sign_out").contains("ok"));
    EXPECT_EQ(h->finish(), 0);
}

TEST_F(SessionCommands, OpenPageOpensTheAccountSite) {
    auto h = hub();
    EXPECT_EQ(h->call("open_page", {{"page", "sign-up"}}), ok(nullptr));
    EXPECT_EQ(h->call("open_page", {{"page", "reset-password"}}), ok(nullptr));
    EXPECT_EQ(h->call("open_page", {{"page", "account"}}), ok(nullptr));
    EXPECT_EQ(h->call("open_page", {{"page", "Account"}}),
              rejected("internal", "Something went wrong: unknown page \"Account\""));
    EXPECT_EQ(h->call("open_page", {{"page", "a\"b"}}),
              rejected("internal", "Something went wrong: unknown page \"a\\\"b\""));
    h->finish();
    const std::string site = hub::build::SITE_URL;
    EXPECT_EQ(h->other_lines(), (std::vector<std::string>{
                                    Json{{"opened", site + "/sign-up"}}.dump(),
                                    Json{{"opened", site + "/reset"}}.dump(),
                                    Json{{"opened", site}}.dump(),
                                }));
}

}  // namespace
}  // namespace hub::auth_test
