// The data interface: pending-purchase claim, the product view, the account
// row, and the refusals of callers without a usable key or token.
#include "support/standin_service.hpp"

namespace devservice_test {
namespace {

using DataTest = ServiceTest;

// Ordered by product_name, not slug, so "mute" (Muted Keys) sorts between alpha and velmar.
constexpr const char* PRODUCTS = "/rest/v1/v_my_products?select=*&order=product_name.asc";
// The claim procedure returns the number of pending purchases it moved into the caller's products.
constexpr const char* CLAIM = "/rest/v1/rpc/rpc_claim_pending_purchases_v2";

// Keeps the rows' order, so comparing the result with a list also checks the view's ordering.
std::vector<std::string> slugs(const Json& rows) {
    std::vector<std::string> out;
    for (const Json& row : rows) out.push_back(row["product_slug"]);
    return out;
}

// The buyer starts with three owned products and one pending purchase; claiming makes it four and
// leaves the other account's rows as they were.
TEST_F(DataTest, ClaimMovesPendingPurchasesIntoTheSortedProductView) {
    std::string buyer = service.sign_in(BUYER, BUYER_PASSWORD)["access_token"];
    std::string other = service.sign_in(OTHER, OTHER_PASSWORD)["access_token"];

    HttpReply before = service.get(PRODUCTS, buyer);
    ASSERT_EQ(before.status, 200) << before.body;
    EXPECT_EQ(slugs(before.json()), (std::vector<std::string>{"mute", "velmar", "zeta"}));

    HttpReply claimed = service.post_json(CLAIM, Json::object(), buyer);
    ASSERT_EQ(claimed.status, 200) << claimed.body;
    // The first claim moves the one pending purchase; a second finds nothing left and returns 0.
    EXPECT_EQ(claimed.json(), 1);
    EXPECT_EQ(service.post_json(CLAIM, Json::object(), buyer).json(), 0);

    Json after = service.get(PRODUCTS, buyer).json();
    EXPECT_EQ(slugs(after), (std::vector<std::string>{"alpha", "mute", "velmar", "zeta"}));
    EXPECT_EQ(
        slugs(service.get("/rest/v1/v_my_products?select=*&order=product_name.desc", buyer).json()),
        (std::vector<std::string>{"zeta", "velmar", "mute", "alpha"}));
    // Each account sees its own rows only.
    EXPECT_EQ(slugs(service.get(PRODUCTS, other).json()), (std::vector<std::string>{"alpha"}));

    // Rows carry the view's columns; a product without a release has nulls and
    // an empty size map; sizes come from the seed or else from the release file.
    Json expected_mute = {{"product_slug", "mute"},
                          {"product_name", "Muted Keys"},
                          {"kind", "expansion"},
                          {"latest_version", nullptr},
                          {"latest_released_at", nullptr},
                          {"release_notes_md", nullptr},
                          {"latest_download_sizes", Json::object()}};
    // With ascending order the rows are alpha, mute, velmar, zeta, so index 1 is mute, which has
    // no release.
    EXPECT_EQ(after[1], expected_mute);
    // Index 3 is zeta, whose sizes list two platforms; index 0 is alpha, with a Windows size only.
    EXPECT_EQ(after[3]["latest_download_sizes"], (Json{{"windows", 4096}, {"macos", 5000}}));
    EXPECT_EQ(after[3]["release_notes_md"], "- Faster");
    EXPECT_EQ(after[0]["latest_download_sizes"], (Json{{"windows", 3000}}));

    // A reset brings the seed's purchases back.
    ASSERT_EQ(service.admin("POST", "/__admin/reset").status, 200);
    // The buyer signs in again after the reset and then reads the seed's three products.
    buyer = service.sign_in(BUYER, BUYER_PASSWORD)["access_token"];
    EXPECT_EQ(slugs(service.get(PRODUCTS, buyer).json()),
              (std::vector<std::string>{"mute", "velmar", "zeta"}));
}

TEST_F(DataTest, AccountRowIsTheCallersOwn) {
    std::string buyer = service.sign_in(BUYER, BUYER_PASSWORD)["access_token"];
    std::string other = service.sign_in(OTHER, OTHER_PASSWORD)["access_token"];
    // %2C is a URL-encoded comma, so the select asks for the email and full_name columns; limit=1
    // leaves one row, the caller's.
    HttpReply row = service.get("/rest/v1/accounts?select=email%2Cfull_name&limit=1", buyer);
    ASSERT_EQ(row.status, 200) << row.body;
    EXPECT_EQ(row.json(), (Json::array({{{"email", BUYER}, {"full_name", "Bea Buyer"}}})));
    // An account without a full name gets a null in that column rather than losing the key.
    EXPECT_EQ(service.get("/rest/v1/accounts?select=email%2Cfull_name&limit=1", other).json(),
              (Json::array({{{"email", OTHER}, {"full_name", nullptr}}})));

    // Asking for a column the view does not expose, here with an unencoded comma, answers 400 with
    // the code 42703.
    HttpReply bad_column = service.get("/rest/v1/accounts?select=email,password", buyer);
    EXPECT_EQ(bad_column.status, 400);
    EXPECT_EQ(bad_column.json()["code"], "42703");
}

// Every endpoint is tried with every case, so each of the three must refuse the same five kinds of
// caller in the same way.
TEST_F(DataTest, CallersWithoutAUsableKeyOrTokenAreRefused) {
    std::string token = service.sign_in(BUYER, BUYER_PASSWORD)["access_token"];
    const std::string key = std::string("apikey: ") + API_KEY;
    const std::string bearer = "Authorization: Bearer " + token;
    struct Endpoint {
        std::string method, path, body;
    };
    const Endpoint endpoints[] = {
        {"GET", PRODUCTS, ""},
        {"GET", "/rest/v1/accounts?select=email%2Cfull_name&limit=1", ""},
        {"POST", CLAIM, "{}"},
    };
    struct Case {
        const char* name;
        std::vector<std::string> headers;
        long status;
        const char* code;  // PostgREST code, or null for the gateway's body
        const char* message;
    };
    // Without a bearer the request is refused with 401 and the code 42501; its message is not
    // compared, only required to be a string.
    const Case cases[] = {
        {"no key", {bearer}, 401, nullptr, "No API key found in request"},
        {"wrong key", {"apikey: sb_publishable_other", bearer}, 401, nullptr, "Invalid API key"},
        {"garbage bearer",
         {key, "Authorization: Bearer not-a-token"},
         401,
         "PGRST301",
         "No suitable key or wrong key type"},
        {"not a bearer",
         {key, "Authorization: Basic " + token},
         401,
         "PGRST301",
         "No suitable key or wrong key type"},
        {"no bearer", {key}, 401, "42501", nullptr},
    };
    for (const Endpoint& endpoint : endpoints) {
        for (const Case& c : cases) {
            HttpRequest request{
                .method = endpoint.method, .url = endpoint.path, .headers = c.headers};
            // Only the claim endpoint carries a body; the GETs are sent without one.
            if (!endpoint.body.empty()) request.body = endpoint.body;
            HttpReply reply = service.send(request);
            // The trace names the endpoint and case in every failure reported in this iteration.
            SCOPED_TRACE(endpoint.path + " / " + c.name);
            EXPECT_EQ(reply.status, c.status);
            Json body = reply.json();
            // ASSERT because the lookups below need an object; a non-object body ends the test
            // there.
            ASSERT_TRUE(body.is_object()) << reply.body;
            // With a code the body must also have a hint; without one it must have no code at all.
            if (c.code) {
                EXPECT_EQ(body["code"], c.code);
                EXPECT_TRUE(body.contains("hint"));
            } else {
                EXPECT_FALSE(body.contains("code"));
            }
            EXPECT_TRUE(body["message"].is_string());
            if (c.message) {
                EXPECT_EQ(body["message"], c.message);
            }
        }
    }
    // With both, every endpoint answers.
    for (const Endpoint& endpoint : endpoints) {
        HttpRequest request{
            .method = endpoint.method, .url = endpoint.path, .headers = {key, bearer}};
        if (!endpoint.body.empty()) request.body = endpoint.body;
        EXPECT_EQ(service.send(request).status, 200) << endpoint.path;
    }
}

}  // namespace
}  // namespace devservice_test
