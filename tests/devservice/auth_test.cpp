// Token grants, refresh-token rotation, token lifetime and sign-out.
#include "support/standin_service.hpp"

namespace devservice_test {
namespace {

using AuthTest = ServiceTest;

// Under the fixture's configuration a password grant answers both tokens, an expires_in of 3600
// and a user object whose e-mail is confirmed.
TEST_F(AuthTest, PasswordGrantAnswersATokenReplyForTheAccount) {
    Json reply = service.sign_in(BUYER, BUYER_PASSWORD);
    EXPECT_FALSE(reply["access_token"].get<std::string>().empty());
    EXPECT_FALSE(reply["refresh_token"].get<std::string>().empty());
    EXPECT_EQ(reply["expires_in"], 3600);
    EXPECT_EQ(reply["user"]["email"], BUYER);
    EXPECT_TRUE(reply["user"]["id"].is_string());
    EXPECT_TRUE(reply["user"]["email_confirmed_at"].is_string());
    // E-mail addresses match whatever their case.
    EXPECT_EQ(service.sign_in("Buyer@ZorvaWorks.test", BUYER_PASSWORD)["user"]["id"],
              reply["user"]["id"]);
}

// Each case sends a raw POST so that the apikey header can be left out or wrong; the whole JSON
// body is compared, so an extra or missing field fails the case.
TEST_F(AuthTest, RefusedTokenRequestsCarryTheAuthServiceErrorShape) {
    struct Case {
        const char* name;
        std::string path;
        std::vector<std::string> headers;
        std::string body;
        long status;
        Json expected;
    };
    // Five of the cases are refused by the token endpoint itself with 400 and a code, error_code
    // and msg body; the key cases get 401 and a message and hint body instead.
    const std::string password = "/auth/v1/token?grant_type=password";
    const std::string key = std::string("apikey: ") + API_KEY;
    const Case cases[] = {
        {"wrong password",
         password,
         {key},
         R"({"email":"buyer@zorvaworks.test","password":"nope"})",
         400,
         {{"code", 400},
          {"error_code", "invalid_credentials"},
          {"msg", "Invalid login credentials"}}},
        {"unknown e-mail",
         password,
         {key},
         R"({"email":"nobody@zorvaworks.test","password":"x"})",
         400,
         {{"code", 400},
          {"error_code", "invalid_credentials"},
          {"msg", "Invalid login credentials"}}},
        {"unconfirmed",
         password,
         {key},
         R"({"email":"unconfirmed@zorvaworks.test","password":"unconfirmed-password-1"})",
         400,
         {{"code", 400}, {"error_code", "email_not_confirmed"}, {"msg", "Email not confirmed"}}},
        {"not JSON",
         password,
         {key},
         "email=x",
         400,
         {{"code", 400},
          {"error_code", "bad_json"},
          {"msg", "Could not parse request body as JSON"}}},
        {"unknown grant",
         "/auth/v1/token?grant_type=magic",
         {key},
         "{}",
         400,
         {{"code", 400}, {"error_code", "validation_failed"}, {"msg", "unsupported_grant_type"}}},
        {"no key",
         password,
         {},
         R"({"email":"buyer@zorvaworks.test","password":"buyer-password-1"})",
         401,
         {{"message", "No API key found in request"},
          {"hint", "No `apikey` request header or url param was found."}}},
        {"wrong key",
         password,
         {"apikey: sb_publishable_wrong"},
         R"({"email":"a","password":"b"})",
         401,
         {{"message", "Invalid API key"},
          {"hint", "Double check your Supabase `anon` or `service_role` API key."}}},
    };
    // EXPECT rather than ASSERT, so every case is reported even after one fails; the case name is
    // streamed to tell them apart.
    for (const Case& c : cases) {
        HttpReply reply =
            service.send({.method = "POST", .url = c.path, .headers = c.headers, .body = c.body});
        EXPECT_EQ(reply.status, c.status) << c.name;
        EXPECT_EQ(reply.json(), c.expected) << c.name;
    }
}

// Refresh tokens rotate: each refresh answers a new pair and the old refresh token is spent.
TEST_F(AuthTest, RefreshTokenWorksOnceAndReusingItEndsTheSession) {
    Json first = service.sign_in(BUYER, BUYER_PASSWORD);
    const std::string refresh = "/auth/v1/token?grant_type=refresh_token";

    HttpReply renewed = service.post_json(refresh, {{"refresh_token", first["refresh_token"]}});
    ASSERT_EQ(renewed.status, 200) << renewed.body;
    Json second = renewed.json();
    // Both tokens must change on refresh, and the new access token must be accepted by the data
    // interface.
    EXPECT_NE(second["refresh_token"], first["refresh_token"]);
    EXPECT_NE(second["access_token"], first["access_token"]);
    EXPECT_EQ(second["user"]["email"], BUYER);
    EXPECT_EQ(service.get("/rest/v1/accounts?select=email", second["access_token"]).status, 200);

    // Presenting the spent first token again is refused as already used rather than as unknown.
    HttpReply reused = service.post_json(refresh, {{"refresh_token", first["refresh_token"]}});
    EXPECT_EQ(reused.status, 400);
    EXPECT_EQ(reused.json()["error_code"], "refresh_token_already_used");
    // Reuse revokes the whole session, the newest refresh token included.
    HttpReply after_reuse =
        service.post_json(refresh, {{"refresh_token", second["refresh_token"]}});
    EXPECT_EQ(after_reuse.status, 400);
    EXPECT_EQ(after_reuse.json()["error_code"], "refresh_token_not_found");

    // A token that was never issued gets the same not-found code as one from a revoked session.
    HttpReply unknown = service.post_json(refresh, {{"refresh_token", "never-issued"}});
    EXPECT_EQ(unknown.status, 400);
    EXPECT_EQ(unknown.json()["error_code"], "refresh_token_not_found");
}

// An access_token_ttl of 0 makes each new access token expired as soon as it is issued, and
// expires_in reports 0.
TEST_F(AuthTest, AccessTokensExpireAfterTheConfiguredLifetime) {
    ASSERT_EQ(service.admin("POST", "/__admin/config", {{"access_token_ttl", 0}}).status, 200);
    Json session = service.sign_in(BUYER, BUYER_PASSWORD);
    EXPECT_EQ(session["expires_in"], 0);
    std::string expired = session["access_token"];

    // The data interface and the download function refuse an expired token with different bodies:
    // a code and "JWT expired" versus "Invalid JWT".
    HttpReply products = service.get("/rest/v1/v_my_products?select=*", expired);
    EXPECT_EQ(products.status, 401);
    EXPECT_EQ(products.json()["code"], "PGRST303");
    EXPECT_EQ(products.json()["message"], "JWT expired");
    HttpReply ticket = service.post_json(
        "/functions/v1/download", {{"platform", "windows"}, {"product_slug", "zeta"}}, expired);
    EXPECT_EQ(ticket.status, 401);
    EXPECT_EQ(ticket.json()["message"], "Invalid JWT");

    // The refresh token still works; a longer lifetime applies to new tokens only.
    ASSERT_EQ(service
                  .admin("POST", "/__admin/config",
                         {{"access_token_ttl", 3600}, {"reported_expires_in", 90}})
                  .status,
              200);
    // reported_expires_in only changes the number the reply reports (90 here); the token itself
    // lives for access_token_ttl, so it is still accepted below.
    HttpReply renewed = service.post_json("/auth/v1/token?grant_type=refresh_token",
                                          {{"refresh_token", session["refresh_token"]}});
    ASSERT_EQ(renewed.status, 200);
    EXPECT_EQ(renewed.json()["expires_in"], 90);
    std::string fresh = renewed.json()["access_token"];
    EXPECT_EQ(service.get("/rest/v1/v_my_products?select=*", fresh).status, 200);
    // The lifetime is fixed when a token is issued: raising the ttl afterwards does not revive the
    // token issued with 0.
    EXPECT_EQ(service.get("/rest/v1/v_my_products?select=*", expired).status, 401);

    // Tests can also end every token's life at once.
    ASSERT_EQ(service.admin("POST", "/__admin/expire_tokens").status, 200);
    // After expire_tokens even the token just issued with a 3600-second lifetime is refused.
    EXPECT_EQ(service.get("/rest/v1/v_my_products?select=*", fresh).status, 401);
}

// Logout needs both the apikey and the session's bearer token, answers 204 with an empty body, and
// leaves the session's refresh token unusable.
TEST_F(AuthTest, LogoutRevokesTheSessionsRefreshToken) {
    Json session = service.sign_in(BUYER, BUYER_PASSWORD);
    HttpRequest logout{
        .method = "POST",
        .url = "/auth/v1/logout",
        .headers = {std::string("apikey: ") + API_KEY,
                    "Authorization: Bearer " + session["access_token"].get<std::string>()}};
    HttpReply out = service.send(logout);
    EXPECT_EQ(out.status, 204);
    EXPECT_TRUE(out.body.empty());
    HttpReply refresh = service.post_json("/auth/v1/token?grant_type=refresh_token",
                                          {{"refresh_token", session["refresh_token"]}});
    EXPECT_EQ(refresh.status, 400);

    // Without an Authorization header logout is refused with 401 and the error_code
    // no_authorization.
    HttpReply no_bearer = service.send({.method = "POST",
                                        .url = "/auth/v1/logout",
                                        .headers = {std::string("apikey: ") + API_KEY}});
    EXPECT_EQ(no_bearer.status, 401);
    EXPECT_EQ(no_bearer.json()["error_code"], "no_authorization");
}

// Uses the default seed instead of the fixture's, to check that the demo account is usable out of
// the box.
TEST(DefaultSeed, DemoAccountSignsInAndSeesItsProducts) {
    DevService service{std::filesystem::path(DEVSERVICE_DEFAULT_SEED)};
    Json session = service.sign_in("demo@zorvaworks.test", "demo-password-1");
    std::string token = session["access_token"];
    Json products =
        service.get("/rest/v1/v_my_products?select=*&order=product_name.asc", token).json();
    ASSERT_TRUE(products.is_array());
    // Both flags are ORed across all rows, so the check holds whatever position the matching rows
    // have.
    bool velmar_instrument = false, without_release = false;
    for (const Json& product : products) {
        velmar_instrument |= product["product_slug"] == "velmar" && product["kind"] == "instrument";
        without_release |= product["latest_version"].is_null() &&
                           product["latest_download_sizes"] == Json::object();
    }
    EXPECT_TRUE(velmar_instrument);
    EXPECT_TRUE(without_release);
}

}  // namespace
}  // namespace devservice_test
