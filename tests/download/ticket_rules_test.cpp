// The tests every ticket passes, the link rule, the refusal messages and the request body.
#include <gtest/gtest.h>

#include <cctype>

#include "download/ticket.hpp"
#include "hub/build_config.hpp"
#include "link_forms.hpp"

namespace hub::download {
namespace {

// Baseline that every case starts from: a link on the trusted host, size 100, version "1.0.0", a
// 64-character lower-case hash and both optional fields empty. Each case changes only what it
// tests, so any refusal comes from that change.
records::Ticket plugin_ticket() {
    return records::Ticket{"https://" + trusted_download_host() + "/x",
                           "P.zip",
                           100,
                           "1.0.0",
                           std::string(64, 'a'),
                           std::nullopt,
                           std::nullopt};
}

// One row of the table below. `bend` edits a fresh baseline, `factory` is passed as the third
// argument of validate_download_ticket, and an empty `kind` means the ticket must be accepted;
// `message` is only compared when `kind` is set.
struct TicketCase {
    const char* name;
    void (*bend)(records::Ticket&);
    bool factory;
    std::optional<ErrorKind> kind;
    const char* message;
};

// Several rows break two rules at once to fix the order of the checks. For example, a 63-character
// hash together with a blank version reports the hash, so the hash check runs before the version
// check.
TEST(TicketRules, FirstFailingTestDecides) {
    const TicketCase cases[] = {
        {"plain plug-in", [](records::Ticket& t) { t.sha256.reset(); }, false, std::nullopt, ""},
        {"upper-case hash", [](records::Ticket& t) { t.sha256 = std::string(64, 'A'); }, false,
         ErrorKind::Untrusted, "The release hash is invalid."},
        {"short hash beats blank version",
         [](records::Ticket& t) {
             // Both the hash and the version are wrong here; only the hash message may appear.
             t.sha256 = std::string(63, 'a');
             t.version = " ";
         },
         false, ErrorKind::Untrusted, "The release hash is invalid."},
        {"spaces", [](records::Ticket& t) { t.version = "   "; }, false, ErrorKind::Untrusted,
         "The release version is missing."},
        {"no-break space", [](records::Ticket& t) { t.version = "\u00a0"; }, false,
         ErrorKind::Untrusted, "The release version is missing."},
        {"zero bytes", [](records::Ticket& t) { t.byte_size = 0; }, false, ErrorKind::Untrusted,
         "Unexpected download size."},
        {"largest plug-in", [](records::Ticket& t) { t.byte_size = 1073741824; }, false,
         std::nullopt, ""},
        {"plug-in one over", [](records::Ticket& t) { t.byte_size = 1073741825; }, false,
         ErrorKind::Untrusted, "Unexpected download size."},
        {"factory component on a plug-in",
         [](records::Ticket& t) { t.component = "factory_library"; }, false, ErrorKind::Untrusted,
         "Unexpected download component."},
        {"any content slug on a plug-in",
         [](records::Ticket& t) {
             // On a plug-in ticket a "plugin" component with any content slug passes, while the
             // row above shows that a "factory_library" component is refused.
             t.component = "plugin";
             t.content_slug = "whatever";
         },
         false, std::nullopt, ""},
        {"factory",
         [](records::Ticket& t) {
             // In factory mode the size limit is 68719476736 bytes, which passes, and the next row
             // refuses one byte more; plug-in tickets stop at 1073741824.
             t.component = "factory_library";
             t.content_slug = "velmar_factory";
             t.byte_size = 68719476736ULL;
         },
         true, std::nullopt, ""},
        {"factory one over",
         [](records::Ticket& t) {
             t.component = "factory_library";
             t.content_slug = "velmar_factory";
             t.byte_size = 68719476737ULL;
         },
         true, ErrorKind::Untrusted, "Unexpected download size."},
        {"factory size beats component",
         [](records::Ticket& t) {
             // In factory mode a zero size with the wrong component still reports the size, so the
             // size check runs before the component check.
             t.component = "plugin";
             t.byte_size = 0;
         },
         true, ErrorKind::Untrusted, "Unexpected download size."},
        {"factory of other content",
         [](records::Ticket& t) {
             t.component = "factory_library";
             t.content_slug = "velmar";
         },
         true, ErrorKind::Server,
         "The server has not enabled Velmar's factory-library download yet. Nothing was "
         "installed."},
        {"factory without component", [](records::Ticket& t) { t.content_slug = "velmar_factory"; },
         true, ErrorKind::Server,
         "The server has not enabled Velmar's factory-library download yet. Nothing was "
         "installed."},
    };
    // Each row gets its own copy of the baseline, so edits never carry over from one row to the
    // next.
    for (const auto& c : cases) {
        records::Ticket ticket = plugin_ticket();
        c.bend(ticket);
        auto result = validate_download_ticket(ticket, "velmar_factory", c.factory);
        if (!c.kind) {
            // gtest only evaluates the streamed message when the expectation fails, so error() is
            // read only on a refused ticket.
            EXPECT_TRUE(result.has_value()) << c.name << ": " << result.error().message;
            continue;
        }
        // ASSERT ends the test on an unexpected success, so error() below is only read from a
        // failed result.
        ASSERT_FALSE(result.has_value()) << c.name;
        EXPECT_EQ(result.error().kind, *c.kind) << c.name;
        EXPECT_EQ(result.error().message, c.message) << c.name;
    }
}

// A link is accepted only with a lower-case "https" scheme and exactly the trusted host, in any
// letter case, with no port, not even 443, and no trailing dot. Backslashes, percent escapes,
// non-ASCII bytes or an embedded NUL make the written host and the host libcurl connects to
// disagree, and each of these is refused.
TEST(TicketRules, LinkIsFollowedOnlyWhenBothTheWrittenRuleAndLibcurlNameTheService) {
    const std::string h = trusted_download_host();
    std::string upper = h;
    // The cast to unsigned char keeps std::toupper away from negative char values, which it does
    // not accept.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // "#@evil.example" and "?x=@evil.example" pass because the '@' comes after the host, in the
    // fragment or the query.
    const std::pair<std::string, bool> cases[] = {
        {"https://" + h + "/storage/v1/object/sign/a.zip?token=t", true},
        {"https://" + upper + "/a.zip", true},
        {"https://user:pass@" + h + "/a.zip", true},
        {"https://" + h, true},
        {"https://" + h + "#@evil.example", true},
        {"https://" + h + "?x=@evil.example", true},
        {"https://" + h + ":443/a.zip", false},
        {"https://" + h + ":8443/a.zip", false},
        {"https://" + h + "./a.zip", false},
        {"https://" + h + "@evil.example/a.zip", false},
        {"https://evil.example/" + h, false},
        // The written host ends at the backslash; libcurl connects to the service.
        {"https://evil.example\\@" + h + "/a.zip", false},
        {"https://127.0.0.1\\@" + h + "/a.zip", false},
        // The written host is the service; libcurl connects to evil.example.
        {"https://" + h + "\\@evil.example/a.zip", false},
        // libcurl decodes the escape to the service's host; as written it is another text.
        {"https://" + download_test::first_character_escaped(h) + "/a.zip", false},
        {"https://user@" + download_test::first_character_escaped(h) + "/a.zip", false},
        {"https://" + h + "\\a.zip", false},
        {"https://" + h + ".evil.example/a.zip", false},
        {"https://x" + h + "/a.zip", false},
        {"HTTPS://" + h + "/a.zip", false},
        {"http://" + h + "/a.zip", false},
        {"https:/" + h + "/a.zip", false},
        {"https://", false},
        {"", false},
        {"https://" + h + "\xc3\xa9/a.zip", false},
        {std::string("https://") + h + std::string("\0@evil.example", 14), false},
    };
    for (const auto& [url, trusted] : cases)
        EXPECT_EQ(is_trusted_download_url(url), trusted) << url;
}

// 401 means the session ended. A 404 is "not yet released" only when the JSON reason is
// "no_artifact", and any other 404 body gives the not-available text. 429 and the 5xx range have
// fixed texts. Other statuses quote the body's "error" string, even an empty one, and fall back to
// "status N" when there is none.
TEST(TicketRules, RefusalsOfTheDownloadFunction) {
    struct Case {
        std::uint16_t status;
        const char* body;
        ErrorKind kind;
        const char* message;
    };
    const Case cases[] = {
        {401, "", ErrorKind::SessionExpired, "Your session has ended. Please sign in again."},
        {404, R"({"error":"x","reason":"no_artifact"})", ErrorKind::NotYetReleased,
         "There is no download for this yet. You will get an email the moment there is."},
        {404, "not json", ErrorKind::Server,
         "That download is not available on this account. If this looks wrong, contact support."},
        {404, R"({"reason":"not_owned"})", ErrorKind::Server,
         "That download is not available on this account. If this looks wrong, contact support."},
        {429, R"({"error":"slow down"})", ErrorKind::Server,
         "Too many downloads at once. Give it a moment and try again."},
        {500, "", ErrorKind::Server, "ZORVA Works is having trouble right now. Try again shortly."},
        {599, "", ErrorKind::Server, "ZORVA Works is having trouble right now. Try again shortly."},
        {418, R"({"error":"I am a teapot"})", ErrorKind::Server,
         "Could not start the download (I am a teapot)."},
        {418, R"({"error":""})", ErrorKind::Server, "Could not start the download ()."},
        {418, "", ErrorKind::Server, "Could not start the download (status 418)."},
        {400, R"({"reason":"no_artifact"})", ErrorKind::Server,
         "Could not start the download (status 400)."},
    };
    for (const auto& c : cases) {
        // The body is passed raw; text that is not JSON must still give a message.
        const HubError error = download_error_message(c.status, c.body);
        EXPECT_EQ(error.kind, c.kind) << c.status << " " << c.body;
        EXPECT_EQ(error.message, c.message) << c.status << " " << c.body;
    }
}

// The keys come out in alphabetical order. "supports_factory_library" appears for the second slug
// but not for "zeta", and "component" appears only when the factory flag is true.
TEST(TicketRules, RequestBodyKeysInOrder) {
    EXPECT_EQ(ticket_request_body("zeta", false),
              R"({"platform":"windows","product_slug":"zeta"})");
    EXPECT_EQ(ticket_request_body("velmar", false),
              R"({"platform":"windows","product_slug":"velmar","supports_factory_library":true})");
    EXPECT_EQ(
        ticket_request_body("velmar", true),
        R"({"component":"factory_library","platform":"windows","product_slug":"velmar","supports_factory_library":true})");
    // The host is pinned to a fixed value only in builds with DEV_SERVICE set.
    if (build::DEV_SERVICE) {
        EXPECT_EQ(trusted_download_host(), "zrvhub-devstandin-000000.invalid");
    }
}

}  // namespace
}  // namespace hub::download
