// Download tickets, the files behind their links, and the update feed.
#include "support/standin_service.hpp"

namespace devservice_test {
namespace {

using DownloadTest = ServiceTest;

// The download function: it answers a ticket with the file's name, size, version, digest and a
// link.
constexpr const char* TICKET = "/functions/v1/download";

TEST_F(DownloadTest, TicketLinkServesTheAnnouncedBytesWithoutCredentials) {
    std::string token = service.sign_in(BUYER, BUYER_PASSWORD)["access_token"];
    HttpReply reply = service.post_json(
        TICKET,
        {{"platform", "windows"}, {"product_slug", "velmar"}, {"supports_factory_library", true}},
        token);
    ASSERT_EQ(reply.status, 200) << reply.body;
    Json ticket = reply.json();
    // The ticket's size and digest must be those of the release file the fixture serves for
    // velmar.
    const std::string velmar = test_files().at("velmar.zip");
    EXPECT_EQ(ticket["file_name"], "Velmar-1.4.0-Windows.zip");
    EXPECT_EQ(ticket["byte_size"], velmar.size());
    EXPECT_EQ(ticket["version"], "1.4.0");
    EXPECT_EQ(ticket["sha256"], sha256_hex(velmar));
    EXPECT_EQ(ticket["component"], "plugin");
    EXPECT_FALSE(ticket.contains("content_slug"));
    std::string url = ticket["url"];
    // The link is absolute and points at the service's own origin.
    ASSERT_TRUE(url.starts_with(std::string(ORIGIN) + "/")) << url;

    // Clearing the log first leaves the file fetch as its only entry.
    service.admin("DELETE", "/__admin/requests");
    HttpReply file = service.send({.url = url});
    ASSERT_EQ(file.status, 200);
    EXPECT_EQ(file.body.size(), ticket["byte_size"].get<std::size_t>());
    EXPECT_EQ(sha256_hex(file.body), ticket["sha256"]);
    Json log = service.admin("GET", "/__admin/requests").json();
    ASSERT_EQ(log.size(), 1u);
    // The link works with no apikey or bearer sent; logged header names are lower-case.
    EXPECT_FALSE(log[0]["headers"].contains("apikey"));
    EXPECT_FALSE(log[0]["headers"].contains("authorization"));
    EXPECT_EQ(log[0]["headers"]["host"], HOST);

    // The link is bound to its token.
    std::string forged = url.substr(0, url.find("token=") + 6) + "0000";
    EXPECT_EQ(service.send({.url = forged}).status, 400);
    EXPECT_EQ(service.send({.url = url.substr(0, url.find('?'))}).status, 400);
}

// Asking for the factory_library component answers a ticket for the library's content, with its
// own slug and version.
TEST_F(DownloadTest, FactoryTicketNamesItsContent) {
    std::string token = service.sign_in(BUYER, BUYER_PASSWORD)["access_token"];
    Json request = {{"component", "factory_library"},
                    {"platform", "windows"},
                    {"product_slug", "velmar"},
                    {"supports_factory_library", true}};
    HttpReply reply = service.post_json(TICKET, request, token);
    ASSERT_EQ(reply.status, 200) << reply.body;
    Json ticket = reply.json();
    EXPECT_EQ(ticket["component"], "factory_library");
    EXPECT_EQ(ticket["content_slug"], "velmar_factory");
    EXPECT_EQ(ticket["version"], "1.2.0");
    HttpReply file = service.send({.url = ticket["url"]});
    EXPECT_EQ(sha256_hex(file.body), sha256_hex(test_files().at("velmar_factory.zip")));
}

// Each refusal carries a reason; not_owned covers both a pending purchase and a slug that does not
// exist.
TEST_F(DownloadTest, RefusedTicketsGiveTheFunctionsReasons) {
    std::string buyer = service.sign_in(BUYER, BUYER_PASSWORD)["access_token"];
    struct Case {
        const char* name;
        Json body;
        std::string token;
        long status;
        Json reason;
    };
    const Case cases[] = {
        {"no release yet",
         {{"platform", "windows"}, {"product_slug", "mute"}},
         buyer,
         404,
         "no_artifact"},
        {"no file for the platform",
         {{"platform", "linux"}, {"product_slug", "zeta"}},
         buyer,
         404,
         "no_artifact"},
        {"not owned (pending)",
         {{"platform", "windows"}, {"product_slug", "alpha"}},
         buyer,
         404,
         "not_owned"},
        {"unknown product",
         {{"platform", "windows"}, {"product_slug", "nothing"}},
         buyer,
         404,
         "not_owned"},
        {"no slug", {{"platform", "windows"}}, buyer, 400, "bad_request"},
        {"bad token", {{"platform", "windows"}, {"product_slug", "zeta"}}, "garbage", 401, nullptr},
    };
    for (const Case& c : cases) {
        HttpReply reply = service.post_json(TICKET, c.body, c.token);
        EXPECT_EQ(reply.status, c.status) << c.name;
        // value() yields null when "reason" is absent, which is what the bad-token case expects.
        EXPECT_EQ(reply.json().value("reason", Json()), c.reason) << c.name << ": " << reply.body;
    }
}

// The update feed is served without any key or token; only latest.json exists under hub-releases.
TEST_F(DownloadTest, UpdateFeedIsPublic) {
    HttpReply feed = service.send({.url = "/storage/v1/object/public/hub-releases/latest.json"});
    ASSERT_EQ(feed.status, 200);
    EXPECT_EQ(feed.json()["version"], "0.2.0");
    EXPECT_EQ(service.send({.url = "/storage/v1/object/public/hub-releases/other.json"}).status,
              404);
}

}  // namespace
}  // namespace devservice_test
