// Real requests to the stand-in service over TLS that fail: the message names the address the
// request was sent to, never a password written in the address, and no credentials are sent.
#include <gtest/gtest.h>

#include <string>

#include "http/http_client.hpp"
#include "support/patience.hpp"
#include "support/standin_service.hpp"

namespace hub::http {
namespace {

using devservice_test::DevService;
using devservice_test::Json;

constexpr const char* OBJECT = "releases/f.zip";
constexpr const char* OBJECT_PATH = "/storage/v1/object/public/releases/f.zip";
constexpr std::size_t OBJECT_BYTES = 4096;

TEST(FailedTransfer, NamesTheAddressSentWithoutThePassword) {
    DevService service(Json{{"update_feed", nullptr}, {"public_objects", {{OBJECT, "f.zip"}}}},
                       {{"f.zip", std::string(OBJECT_BYTES, 'z')}});
    HttpClientSettings settings;
    settings.user_agent = "hub-test";
    settings.total_timeout = hub::testing::PATIENCE;
    settings.ca_file = DEVSERVICE_TLS_DIR "/ca.pem";
    settings.connect_to = {std::string(devservice_test::HOST) +
                           ":443:127.0.0.1:" + std::to_string(service.port())};
    auto client = HttpClient::build(settings);
    ASSERT_TRUE(client);

    const std::string host_and_path = std::string(devservice_test::HOST) + OBJECT_PATH;
    const std::string cut_short =
        "Something went wrong: transfer closed with 4086 bytes remaining to read for url "
        "(https://" +
        host_and_path + ")";
    struct Case {
        const char* name;
        std::string url;
        bool sent;
        std::string message;
    };
    const Case cases[] = {
        {"one slash after the scheme", "https:/user:secret@" + host_and_path, true, cut_short},
        {"three slashes after the scheme", "https:///user:secret@" + host_and_path, true,
         cut_short},
        // libcurl refuses the address before it connects.
        {"slash in the password", "https://user:pa/ss@" + host_and_path, false,
         "Something went wrong: URL using bad/illegal format or missing URL for url (unreadable "
         "address)"},
    };
    for (const Case& c : cases) {
        if (c.sent) {
            const Json cut{{"method", "GET"}, {"path", OBJECT_PATH}, {"cut_after_bytes", 10}};
            ASSERT_EQ(service.admin("POST", "/__admin/fault", cut).status, 200) << c.name;
        }
        const auto reply = (*client)->send({HttpRequest::Method::Get, c.url, {}, std::nullopt});
        ASSERT_FALSE(reply) << c.name;
        EXPECT_EQ(reply.error().message, c.message) << c.name;
        for (const char* secret : {"secret", "pa/ss"})
            EXPECT_EQ(reply.error().message.find(secret), std::string::npos) << c.name;
    }
    const Json log = service.admin("GET", "/__admin/requests").json();
    std::size_t transfers = 0;
    for (const auto& r : log) {
        transfers += r.value("path", "") == OBJECT_PATH;
        EXPECT_FALSE(r["headers"].contains("authorization")) << r.dump();
    }
    EXPECT_EQ(transfers, 2u);
}

}  // namespace
}  // namespace hub::http
