// The sizes the stand-in's default seed shows are the sizes of the packages it serves: for every
// product of the seed, each platform with a package has a size, and that size is the ticket's and
// the length of the file the ticket's link serves. A product without a release has no size.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>

#include "support/standin_service.hpp"
#include "support/temp_dir.hpp"

namespace hub::demo_seed_test {
namespace {

namespace fs = std::filesystem;
using devservice_test::DevService;
using devservice_test::HttpReply;
using devservice_test::HttpRequest;
using devservice_test::Json;

std::set<std::string> keys_of(const Json& object) {
    std::set<std::string> keys;
    for (const auto& item : object.items()) keys.insert(item.key());
    return keys;
}

TEST(DemoSizes, EachProductsSizeIsTheLengthOfThePackageItServes) {
    DevService service{fs::path(DEVSERVICE_DEFAULT_SEED), fs::path(DEVSERVICE_FILES_DIR)};
    const std::string token =
        service.sign_in("demo@zorvaworks.test", "demo-password-1")["access_token"];
    // The pending purchase joins the account's products first.
    ASSERT_EQ(
        service.post_json("/rest/v1/rpc/rpc_claim_pending_purchases_v2", Json::object(), token)
            .status,
        200);
    const Json rows = service.get("/rest/v1/v_my_products?select=*", token).json();
    ASSERT_TRUE(rows.is_array());

    const Json seed = Json::parse(hub::testing::read_file(DEVSERVICE_DEFAULT_SEED));
    for (const Json& product : seed["products"]) {
        const std::string slug = product["slug"];
        SCOPED_TRACE(slug);
        const auto row = std::find_if(rows.begin(), rows.end(),
                                      [&](const Json& r) { return r["product_slug"] == slug; });
        ASSERT_NE(row, rows.end()) << "the demo account does not see it";
        const Json& sizes = (*row)["latest_download_sizes"];
        const bool released = !product["latest_version"].is_null() && product.contains("artifacts");
        EXPECT_EQ(keys_of(sizes),
                  released ? keys_of(product["artifacts"]) : std::set<std::string>{})
            << sizes.dump();

        for (const auto& [platform, size] : sizes.items()) {
            HttpReply reply = service.post_json(
                "/functions/v1/download", {{"product_slug", slug}, {"platform", platform}}, token);
            EXPECT_EQ(reply.status, 200) << platform << ": " << reply.body;
            if (reply.status != 200) continue;
            const Json ticket = reply.json();
            EXPECT_EQ(ticket["byte_size"], size) << platform;
            HttpRequest download;
            download.url = ticket["url"];
            download.timeout_ms = 600'000;
            const HttpReply file = service.send(download);
            EXPECT_EQ(file.status, 200) << platform;
            EXPECT_EQ(file.body.size(), size.get<std::uint64_t>()) << platform;
        }
    }
}

}  // namespace
}  // namespace hub::demo_seed_test
