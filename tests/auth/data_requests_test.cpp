// list_products and profile: the bearer token, one refresh and resend after a 401, the claim
// that never matters, and every refusal of the data service.
#include <gtest/gtest.h>

#include "account_harness.hpp"

namespace hub::auth_test {
namespace {

class DataRequests : public AccountTest {};

// Checks the two requests list_products makes, in order: the claim call with an empty JSON body,
// then the products view with a bearer token and the API key, and that the claimed product is
// already in the list.
TEST_F(DataRequests, ListProductsClaimsFirstAndFillsTheWindowsSize) {
    auto h = hub();
    sign_in_demo(*h);
    // Clearing after sign-in makes log[0] the first request list_products sends.
    clear_requests();
    const Json products = h->call("list_products");
    ASSERT_TRUE(products.contains("ok")) << products.dump();
    std::vector<std::string> slugs;
    for (const auto& p : products["ok"]) slugs.push_back(p["product_slug"]);
    // The pending purchase was claimed before the list was read.
    EXPECT_NE(std::find(slugs.begin(), slugs.end(), "cinder_presets"), slugs.end())
        << products.dump();
    const auto log = requests();
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[0]["path"], "/rest/v1/rpc/rpc_claim_pending_purchases_v2");
    EXPECT_EQ(log[0]["body"], "{}");
    EXPECT_EQ(log[1]["path"], "/rest/v1/v_my_products");
    EXPECT_EQ(log[1]["query"], "select=*&order=product_name.asc");
    EXPECT_TRUE(log[1]["headers"]["authorization"].get<std::string>().starts_with("Bearer "));
    EXPECT_EQ(log[1]["headers"]["apikey"], devservice_test::API_KEY);

    // The size rule, on rows the service sends as they are.
    fault({{"method", "GET"},
           {"path", "/rest/v1/v_my_products"},
           {"status", 200},
           {"times", 1},
           {"body", Json::parse(R"([
             {"product_slug":"a","product_name":"A","kind":"instrument","latest_download_sizes":{"windows":10,"macos":20}},
             {"product_slug":"b","product_name":"B","kind":"instrument","latest_download_sizes":{"macos":20},"download_size":5},
             {"product_slug":"c","product_name":"C","kind":"instrument","latest_download_sizes":{},"download_size":5},
             {"product_slug":"d","product_name":"D","kind":"instrument","download_size":5,"extra":[1]}])")}});
    // Row a has a windows size and gets 10; b has only macos, c an empty map and d no map, so all
    // three get a null download_size although each carries download_size 5. Row d also shows that
    // a missing map comes back as an empty object and unknown fields are dropped.
    const Json sized = h->call("list_products");
    ASSERT_TRUE(sized.contains("ok")) << sized.dump();
    EXPECT_EQ(sized["ok"][0]["download_size"], 10);
    for (int i = 1; i < 4; ++i) EXPECT_TRUE(sized["ok"][i]["download_size"].is_null()) << i;
    EXPECT_EQ(sized["ok"][3]["latest_download_sizes"], Json::object());
    EXPECT_FALSE(sized["ok"][3].contains("extra"));
}

// Each claim failure, whether an error status, a body cut after one byte or a 401 repeated for the
// resend it causes, must leave list_products succeeding and nothing written to standard error.
TEST_F(DataRequests, ClaimFailuresAreIgnored) {
    auto h = hub();
    sign_in_demo(*h);
    const std::vector<Json> claim_faults = {
        {{"status", 404}, {"body", {{"message", "no function"}}}},
        {{"status", 500}, {"body", "boom"}},
        {{"cut_after_bytes", 1}},
        {{"status", 401}, {"body", {{"code", "PGRST301"}}}, {"times", 2}},
    };
    for (std::size_t i = 0; i < claim_faults.size(); ++i) {
        Json spec = claim_faults[i];
        spec["path"] = "/rest/v1/rpc/rpc_claim_pending_purchases_v2";
        // Rows without their own count are armed for one request only.
        if (!spec.contains("times")) spec["times"] = 1;
        fault(spec);
        const Json products = h->call("list_products");
        EXPECT_TRUE(products.contains("ok")) << "row " << i << " " << products.dump();
    }
    // finish() drains and waits for exit, so err() holds the whole of standard error when compared
    // with the empty string.
    h->finish();
    EXPECT_EQ(h->err(), "");
}

// One 401 leads to exactly one token refresh and one resend, and the profile still arrives.
TEST_F(DataRequests, A401IsRefreshedOnceAndResentOnce) {
    auto h = hub();
    sign_in_demo(*h);
    clear_requests();
    fault({{"method", "GET"},
           {"path", "/rest/v1/accounts"},
           {"status", 401},
           {"body", {{"code", "PGRST303"}}},
           {"times", 1}});
    EXPECT_EQ(h->call("profile"), ok({{"email", DEMO_EMAIL}, {"full_name", "Demo Customer"}}));
    auto gets = requests("/rest/v1/accounts");
    ASSERT_EQ(gets.size(), 2u);
    // The column list's comma is sent percent-encoded as %2C.
    EXPECT_EQ(gets[0]["query"], "select=email%2Cfull_name&limit=1");
    // Differing authorization headers show the resend used the refreshed token rather than the old
    // one.
    EXPECT_NE(gets[0]["headers"]["authorization"], gets[1]["headers"]["authorization"]);
    EXPECT_EQ(requests("/auth/v1/token", "grant_type=refresh_token").size(), 1u);

    // Two 401s: two sends, one refresh, and the second reply decides.
    clear_requests();
    fault({{"method", "GET"},
           {"path", "/rest/v1/accounts"},
           {"status", 401},
           {"body", {{"code", "PGRST301"}}},
           {"times", 2}});
    // With PGRST301 on both sends the refresh is not repeated, and the second 401 decides:
    // session_expired.
    EXPECT_EQ(h->call("profile"), rejected("session_expired", SESSION_ENDED));
    EXPECT_EQ(requests("/rest/v1/accounts").size(), 2u);
    EXPECT_EQ(requests("/auth/v1/token", "grant_type=refresh_token").size(), 1u);
    fault({{"method", "GET"},
           {"path", "/rest/v1/accounts"},
           {"status", 401},
           {"body", {{"code", "42501"}}},
           {"times", 2}});
    // The same two 401s with code 42501 end in the server-side permission message instead, as the
    // 42501 row of the data error table gives.
    EXPECT_EQ(h->call("profile"), rejected("server",
                                           "Your account cannot read that. This is a problem on "
                                           "our side \u2014 please contact support."));
    // The session survived: a 401 is not a refused refresh.
    EXPECT_TRUE(h->call("profile").contains("ok"));
}

// Each row arms one reply on the products view. 500 and 599 share the trouble message; other
// statuses read a message, then a hint, then fall back to the status; a 301 is reported by its
// status rather than followed; a row lacking required fields or with a null size map is
// unreadable; a row with only the required fields gains null optional fields and an empty size
// map; an otherwise valid body with leading whitespace of that length is refused.
TEST_F(DataRequests, RefusalsEndInTheirKindsAndMessages) {
    struct Row {
        Json fault;
        Json expected;
    };
    const std::vector<Row> rows = {
        {{{"status", 403}, {"body", {{"code", "42501"}}}},
         rejected(
             "server",
             "Your account is not allowed to see that. If this looks wrong, contact support.")},
        {{{"status", 429}},
         rejected("server", "Too many requests. Give it a moment and try again.")},
        {{{"status", 500}, {"body", {{"message", "x"}}}},
         rejected("server", "ZORVA Works is having trouble right now. Try again shortly.")},
        {{{"status", 599}},
         rejected("server", "ZORVA Works is having trouble right now. Try again shortly.")},
        {{{"status", 404}, {"body", {{"message", "m"}, {"hint", "h"}}}},
         rejected("server", "Could not load your products (m).")},
        {{{"status", 404}, {"body", {{"hint", "h"}}}},
         rejected("server", "Could not load your products (h).")},
        {{{"status", 404}, {"body", Json::object()}},
         rejected("server", "Could not load your products (status 404).")},
        {{{"status", 404}, {"body", "not json"}},
         rejected("server", "Could not load your products (status 404).")},
        {{{"status", 400}, {"body", {{"message", ""}}}},
         rejected("server", "Could not load your products ().")},
        {{{"status", 499}}, rejected("server", "Could not load your products (status 499).")},
        {{{"status", 301}, {"headers", {{"Location", "https://elsewhere.example/"}}}},
         rejected("server", "Could not load your products (status 301).")},
        {{{"status", 200}, {"body", "[{\"product_slug\":\"a\"}]"}},
         rejected("server", "Could not read the product list from the server.")},
        {{{"status", 200},
          {"body",
           Json::parse(
               R"([{"product_slug":"a","product_name":"A","kind":"k","latest_download_sizes":null}])")}},
         rejected("server", "Could not read the product list from the server.")},
        {{{"status", 200},
          {"body",
           Json::parse(
               R"([{"product_slug":"a","product_name":"A","product_name":"B","kind":"k"}])")}},
         ok(Json::parse(
             R"([{"product_slug":"a","product_name":"B","kind":"k","latest_version":null,"latest_released_at":null,"release_notes_md":null,"latest_download_sizes":{},"download_size":null}])"))},
        {{{"status", 200}, {"body", "[]"}}, ok(Json::array())},
        {{{"status", 200}, {"body", std::string(1536 * 1024, ' ') + "[]"}},
         rejected("server", "The server sent something we could not read.")},
    };
    auto h = hub();
    sign_in_demo(*h);
    // Every row gets the same method and path and a count of one, so each fault serves exactly one
    // call and the next row starts unarmed.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        Json spec = rows[i].fault;
        spec["method"] = "GET";
        spec["path"] = "/rest/v1/v_my_products";
        spec["times"] = 1;
        fault(spec);
        EXPECT_EQ(h->call("list_products"), rows[i].expected) << "row " << i;
    }
}

// An empty array means not found; a null email or an object instead of an array is unreadable; of
// several rows only the first is used, with a missing full_name as null; and a 418 reuses the
// products wording.
TEST_F(DataRequests, ProfileRows) {
    auto h = hub();
    sign_in_demo(*h);
    const auto profile_with = [&](const std::string& body) {
        fault({{"method", "GET"},
               {"path", "/rest/v1/accounts"},
               {"status", 200},
               {"body", body},
               {"times", 1}});
        return h->call("profile");
    };
    EXPECT_EQ(profile_with("[]"), rejected("server", "Your account details could not be found."));
    EXPECT_EQ(profile_with(R"([{"email":null}])"),
              rejected("server", "Could not read your account details."));
    EXPECT_EQ(profile_with("{\"email\":\"a\"}"),
              rejected("server", "Could not read your account details."));
    EXPECT_EQ(profile_with(R"([{"email":"a@b"},{"email":"c@d","full_name":"C"}])"),
              ok({{"email", "a@b"}, {"full_name", nullptr}}));
    fault({{"method", "GET"},
           {"path", "/rest/v1/accounts"},
           {"status", 418},
           {"body", {{"message", "teapot"}}},
           {"times", 1}});
    EXPECT_EQ(h->call("profile"), rejected("server", "Could not load your products (teapot)."));
}

// Without a sign-in both commands answer session_expired without sending anything to the service.
TEST_F(DataRequests, NoSessionMeansSessionEnded) {
    auto h = hub();
    EXPECT_EQ(h->call("list_products"), rejected("session_expired", SESSION_ENDED));
    EXPECT_EQ(h->call("profile"), rejected("session_expired", SESSION_ENDED));
    EXPECT_TRUE(requests().empty());
}

}  // namespace
}  // namespace hub::auth_test
