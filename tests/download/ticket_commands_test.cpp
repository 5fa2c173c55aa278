// The ticket side of the download commands through hub-invoke: what is asked for, every
// refusal of the download function, the slug rules and the link rule on real tickets.
#include "download_harness.hpp"
#include "link_forms.hpp"

namespace hub::download_test {
namespace {

// The one message every refused link must give.
constexpr const char* UNEXPECTED_LINK =
    "The download was pointed somewhere unexpected and has been stopped.";

TEST_F(DownloadTest, EveryRefusalOfTheTicketGivesItsMessage) {
    struct Case {
        int status;
        Json body;
        Json expected;
    };
    // A 404 with reason `no_artifact` means not yet released, while a 404 that is not JSON reads
    // as not on this account. A 418 quotes the reply's `error` text, or the status when the body
    // is empty. A 200 without `byte_size`, or with text after the JSON, is unreadable.
    const Case cases[] = {
        {404,
         {{"error", "No download"}, {"reason", "no_artifact"}},
         rejected("not_yet_released",
                  "There is no download for this yet. You will get an email the moment there is.")},
        {404, "<html>gone</html>",
         rejected("server",
                  "That download is not available on this account. If this looks wrong, contact "
                  "support.")},
        {429,
         {{"error", "slow down"}},
         rejected("server", "Too many downloads at once. Give it a moment and try again.")},
        {503, "",
         rejected("server", "ZORVA Works is having trouble right now. Try again shortly.")},
        {418,
         {{"error", "I am a teapot"}},
         rejected("server", "Could not start the download (I am a teapot).")},
        {418, "", rejected("server", "Could not start the download (status 418).")},
        {200,
         {{"url", "https://x"}, {"file_name", "a.zip"}, {"version", "1"}},
         rejected("server", "The download server sent a reply we could not read.")},
        {200, "{\"url\":\"u\",\"file_name\":\"f\",\"byte_size\":1,\"version\":\"1\"} trailing",
         rejected("server", "The download server sent a reply we could not read.")},
    };
    auto h = signed_in_hub();
    for (const auto& c : cases) {
        fault({{"method", "POST"},
               {"path", "/functions/v1/download"},
               {"status", c.status},
               {"body", c.body}});
        // Every case asks for "zeta", which really has a release, so each refusal can come only
        // from the faked reply.
        EXPECT_EQ(h->call("download_product", {{"productSlug", "zeta"}}), c.expected)
            << c.status << " " << c.body;
    }
    // The real service's own refusal: no release yet.
    EXPECT_EQ(
        h->call("download_product", {{"productSlug", "mute"}}),
        rejected("not_yet_released",
                 "There is no download for this yet. You will get an email the moment there is."));
    // No refusal may lead to a file fetch or leave anything in the download folder.
    EXPECT_TRUE(file_requests().empty());
    EXPECT_FALSE(fs::exists(staging()) && !staged_names().empty());
}

TEST_F(DownloadTest, RefusedTwiceAfterOneRefreshEndsTheSession) {
    auto h = signed_in_hub();
    clear_requests();
    // Two 401 replies: the hub refreshes once after the first, retries, and ends the session on
    // the second rather than refreshing again.
    fault({{"method", "POST"}, {"path", "/functions/v1/download"}, {"status", 401}, {"times", 2}});
    EXPECT_EQ(h->call("download_product", {{"productSlug", "zeta"}}),
              rejected("session_expired", "Your session has ended. Please sign in again."));
    EXPECT_EQ(requests("/functions/v1/download").size(), 2u);
    EXPECT_EQ(requests("/auth/v1/token", "grant_type=refresh_token").size(), 1u);
}

TEST_F(DownloadTest, RequestBodiesAndSlugRules) {
    auto h = signed_in_hub();
    clear_requests();
    h->call("download_product", {{"productSlug", "velmar"}});
    h->call("download_factory", {{"productSlug", "velmar"}, {"reuseInstalled", false}});
    Json sent = requests("/functions/v1/download");
    ASSERT_EQ(sent.size(), 2u);
    // Bodies are compared as exact text, keys in alphabetical order; both commands send
    // `supports_factory_library`, and only the factory one adds `component`.
    EXPECT_EQ(sent[0]["body"],
              R"({"platform":"windows","product_slug":"velmar","supports_factory_library":true})");
    EXPECT_EQ(
        sent[1]["body"],
        R"({"component":"factory_library","platform":"windows","product_slug":"velmar","supports_factory_library":true})");

    clear_requests();
    // Uppercase letters, a single character, a hyphen and the long run of a's are refused as
    // internal errors before any request is made.
    for (const char* slug :
         {"Velmar", "v", "ze-ta", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"})
        EXPECT_EQ(h->call("download_product", {{"productSlug", slug}}),
                  rejected("internal", internal("that product cannot be downloaded")))
            << slug;
    // With `reuseInstalled` true, these slugs answer ok with null and send nothing to the download
    // function, as checked just below.
    for (const char* slug : {"velmar_factory", "Velmar", "zeta"})
        EXPECT_EQ(h->call("download_factory", {{"productSlug", slug}, {"reuseInstalled", true}}),
                  auth_test::ok(nullptr));
    EXPECT_TRUE(requests("/functions/v1/download").empty());
    // A 48-byte slug of the allowed bytes is asked for.
    h->call("download_product", {{"productSlug", std::string(47, 'a') + "_"}});
    EXPECT_EQ(requests("/functions/v1/download").size(), 1u);
}

TEST_F(DownloadTest, FactoryTicketOfOtherContentFailsEvenWhenReuseIsAllowed) {
    auto h = signed_in_hub();
    fault({{"method", "POST"},
           {"path", "/functions/v1/download"},
           {"merge_body", {{"content_slug", "velmar"}}}});
    EXPECT_EQ(h->call("download_factory", {{"productSlug", "velmar"}, {"reuseInstalled", true}}),
              rejected("server",
                       "The server has not enabled Velmar's factory-library download yet. Nothing "
                       "was installed."));
    // A plug-in ticket that names the factory library is refused under the plug-in rules.
    fault({{"method", "POST"},
           {"path", "/functions/v1/download"},
           {"merge_body", {{"component", "factory_library"}}}});
    EXPECT_EQ(h->call("download_product", {{"productSlug", "velmar"}}),
              rejected("untrusted", "Unexpected download component."));
    EXPECT_TRUE(file_requests().empty());
}

TEST_F(DownloadTest, LinkRuleOnRealTickets) {
    const std::string url = ticket("zeta")["url"];
    const std::string origin = devservice_test::ORIGIN;
    ASSERT_TRUE(url.starts_with(origin)) << url;
    // `rest` is everything after the origin, so each variant below keeps the real path and
    // signature and changes only how the host is written.
    const std::string rest = url.substr(origin.size());
    const std::string host = devservice_test::HOST;
    std::string upper = host;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));

    // Each of these is refused: an explicit :443 port, a trailing dot, user information or
    // backslashes that can make parsers disagree on the host, the percent-escaped first character,
    // "localhost", an uppercase scheme, and plain http.
    const std::vector<std::string> refused = {
        "https://" + host + ":443" + rest,
        "https://" + host + "." + rest,
        "https://" + host + "@127.0.0.1" + rest,
        "https://" + host + "\\@127.0.0.1" + rest,
        "https://127.0.0.1\\@" + host + rest,
        "https://" + first_character_escaped(host) + rest,
        "https://localhost" + rest,
        "HTTPS://" + host + rest,
        "http://" + host + rest,
    };
    // These are followed: an uppercase host is accepted although an uppercase scheme is not, and
    // user information before the real host and an "@" after "#" do not change where the request
    // goes.
    const std::vector<std::string> followed = {
        "https://" + upper + rest,
        "https://someone@" + host + rest,
        "https://kit:secret@" + host + rest,
        url + "#@127.0.0.1",
    };
    auto h = signed_in_hub();
    for (const auto& link : refused) {
        clear_requests();
        fault({{"method", "POST"},
               {"path", "/functions/v1/download"},
               {"merge_body", {{"url", link}}}});
        EXPECT_EQ(h->call("download_product", {{"productSlug", "zeta"}}),
                  rejected("untrusted", UNEXPECTED_LINK))
            << link;
        EXPECT_TRUE(file_requests().empty()) << link;
    }
    for (const auto& link : followed) {
        clear_requests();
        fault({{"method", "POST"},
               {"path", "/functions/v1/download"},
               {"merge_body", {{"url", link}}}});
        Json answer = h->call("download_product", {{"productSlug", "zeta"}});
        // Only the link rule is checked here; the download may still fail later, since the served
        // bytes are no package.
        EXPECT_NE(answer, rejected("untrusted", UNEXPECTED_LINK)) << link;
        const Json sent = file_requests();
        ASSERT_EQ(sent.size(), 1u) << link;
        // The link's user information is never turned into credentials.
        EXPECT_FALSE(sent[0]["headers"].contains("authorization")) << link << sent[0].dump();
    }
}

}  // namespace
}  // namespace hub::download_test
