// The state kept in a file (--state): a restarted service goes on where the last one stopped.
#include <fstream>

#include "support/standin_service.hpp"

namespace devservice_test {
namespace {

namespace fs = std::filesystem;

constexpr const char* PRODUCTS = "/rest/v1/v_my_products?select=*&order=product_name.asc";
constexpr const char* CLAIM = "/rest/v1/rpc/rpc_claim_pending_purchases_v2";
constexpr const char* REFRESH = "/auth/v1/token?grant_type=refresh_token";

std::vector<std::string> slugs(const Json& rows) {
    std::vector<std::string> out;
    for (const Json& row : rows) out.push_back(row["product_slug"]);
    return out;
}

class StateFileTest : public ::testing::Test {
  protected:
    TempDir kept;
    fs::path state_file = kept.path / "state.json";
    // Members are built in declaration order, so `kept` must come before `state_file` (which uses
    // `kept.path`), and `state_file` before `service`, which is handed that path.
    DevService service{test_seed(), test_files(), state_file};
};

TEST_F(StateFileTest, SessionsRefreshTokensAndClaimsOutliveARestart) {
    const Json first = service.sign_in(BUYER, BUYER_PASSWORD);
    // Refreshing spends the first refresh token and hands back a second one, so `first` and
    // `second` end up in different states that each must survive the restart.
    const Json second =
        service.post_json(REFRESH, {{"refresh_token", first["refresh_token"]}}).json();
    ASSERT_TRUE(second.contains("refresh_token")) << second.dump();
    const std::string access = second["access_token"];
    // The claim answers 1; the product list after the restart has "alpha" besides the three
    // products that the reset test finds in the seed.
    ASSERT_EQ(service.post_json(CLAIM, Json::object(), access).json(), 1);

    service.restart();
    // The restart must leave no `state.json.tmp` beside the state file, so no half-written save is
    // left over.
    EXPECT_FALSE(fs::exists(kept.path / "state.json.tmp"));

    // The access token still reaches the claimed products.
    HttpReply products = service.get(PRODUCTS, access);
    ASSERT_EQ(products.status, 200) << products.body;
    // The query orders rows by product name, so this order follows the names, not the slugs.
    EXPECT_EQ(slugs(products.json()),
              (std::vector<std::string>{"alpha", "mute", "velmar", "zeta"}));
    // The spent token is still known as spent; the live one still works once.
    HttpReply reused = service.post_json(REFRESH, {{"refresh_token", first["refresh_token"]}});
    // Reusing a spent token is refused with 400 and a distinct error code, not treated as unknown.
    EXPECT_EQ(reused.status, 400);
    EXPECT_EQ(reused.json()["error_code"], "refresh_token_already_used") << reused.body;
    // Reusing the spent token revoked the session, as the hosted service does; that sticks too.
    service.restart();
    // `second` was never used, yet it is now unknown: the reuse above ended the whole session, and
    // the second restart shows that the revocation was saved too.
    HttpReply revoked = service.post_json(REFRESH, {{"refresh_token", second["refresh_token"]}});
    EXPECT_EQ(revoked.json()["error_code"], "refresh_token_not_found") << revoked.body;

    // A new sign-in starts a separate session that the earlier revocation does not touch, and its
    // refresh token still works after another restart.
    const Json again = service.sign_in(BUYER, BUYER_PASSWORD);
    service.restart();
    HttpReply renewed = service.post_json(REFRESH, {{"refresh_token", again["refresh_token"]}});
    EXPECT_EQ(renewed.status, 200) << renewed.body;
}

TEST_F(StateFileTest, AResetGoesBackToTheSeedForTheNextStartToo) {
    const Json session = service.sign_in(BUYER, BUYER_PASSWORD);
    ASSERT_EQ(service.post_json(CLAIM, Json::object(), session["access_token"]).json(), 1);
    // The reset runs before the restart, so the next start must read seed state from the file and
    // not the claim or session made before it.
    ASSERT_EQ(service.admin("POST", "/__admin/reset").status, 200);

    service.restart();
    HttpReply unknown = service.post_json(REFRESH, {{"refresh_token", session["refresh_token"]}});
    EXPECT_EQ(unknown.json()["error_code"], "refresh_token_not_found") << unknown.body;
    const std::string buyer = service.sign_in(BUYER, BUYER_PASSWORD)["access_token"];
    EXPECT_EQ(slugs(service.get(PRODUCTS, buyer).json()),
              (std::vector<std::string>{"mute", "velmar", "zeta"}));
}

TEST_F(StateFileTest, AStateFileItCannotReadStopsTheStart) {
    service.stop();
    // Written after the stop, so the next start reads this truncated JSON; the start must throw
    // `std::runtime_error` rather than come up with empty state.
    std::ofstream(state_file) << "{\"access_tokens\": ";
    EXPECT_THROW(service.restart(), std::runtime_error);
}

}  // namespace
}  // namespace devservice_test
