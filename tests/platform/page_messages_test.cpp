// The page's messages without a window: the origin check, the framework's own commands, the
// event listeners and the hand-over to the application's handler, with the answers the page gets.

#include "platform/webview/page_messages.hpp"

#include <glib.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace hub::platform {
namespace {

// The embedded page's address; the rows vary the origin around it.
constexpr const char* PAGE = "zorva://localhost/index.html";

struct Answer {
    bool ok;
    std::string json;
    friend bool operator==(const Answer&, const Answer&) = default;
};

// This lets gtest print both Answers when a comparison fails.
std::ostream& operator<<(std::ostream& out, const Answer& a) {
    return out << (a.ok ? "resolve " : "reject ") << a.json;
}

// Sends one text and turns the main loop until its answer arrived.
Answer send(PageMessages& messages, std::string_view text, const char* uri = PAGE) {
    // The callback fills `answer` by reference; the loop blocks in the main context until then, so
    // every reply must arrive through the main loop.
    std::optional<Answer> answer;
    messages.handle(text, uri, [&answer](bool ok, std::string json) {
        answer = Answer{ok, std::move(json)};
    });
    while (!answer) g_main_context_iteration(nullptr, TRUE);
    return *answer;
}

// One message: how the page is served, the sender's URI (nullptr for no page), the raw text and
// the answer the page should get.
struct Row {
    PageSource source;
    const char* uri;
    std::string text;
    Answer answer;
};

TEST(PageMessages, AnswerEachMessageAsThePageExpects) {
    const std::string sign_in = R"({"cmd":"sign_in","args":{"email":"a@b.c"}})";
    const std::string version = R"({"cmd":"plugin:app|version"})";
    // The rows cover text that is not JSON, a JSON error passed through with its position, the
    // version command granted for the page, its bare origin and the development server, and
    // rejections for every other origin. They also cover a framework command that is not granted
    // and event commands missing a required key.
    const std::vector<Row> rows = {
        {PageSource::Embedded, PAGE, "not json", {false, R"("malformed ipc message")"}},
        {PageSource::Embedded,
         PAGE,
         R"({"cmd":"x\udc00y","args":{}})",
         {false,
          R"("malformed ipc message: lone leading surrogate in hex escape at line 1 column 15")"}},
        {PageSource::Embedded, PAGE, version, {true, R"("0.1.11")"}},
        {PageSource::Embedded, "zorva://localhost", version, {true, R"("0.1.11")"}},
        {PageSource::DevServer, "http://localhost:1420/", version, {true, R"("0.1.11")"}},
        // Another page, a look-alike origin, no page at all, the development server for the
        // embedded build: only the application's own page is served.
        {PageSource::Embedded,
         "https://example.com/",
         sign_in,
         {false, R"("Command sign_in not allowed by ACL")"}},
        {PageSource::Embedded,
         "zorva://localhost.evil/",
         version,
         {false, R"("Command plugin:app|version not allowed by ACL")"}},
        {PageSource::Embedded,
         "zorva://localhostx",
         sign_in,
         {false, R"("Command sign_in not allowed by ACL")"}},
        {PageSource::Embedded,
         nullptr,
         sign_in,
         {false, R"("Command sign_in not allowed by ACL")"}},
        {PageSource::Embedded,
         "http://localhost:1420/",
         sign_in,
         {false, R"("Command sign_in not allowed by ACL")"}},
        {PageSource::DevServer, PAGE, sign_in, {false, R"("Command sign_in not allowed by ACL")"}},
        // Of the framework's commands only the version and the event commands are granted.
        {PageSource::Embedded,
         PAGE,
         R"({"cmd":"plugin:fs|read_file","args":{}})",
         {false, R"("Command plugin:fs|read_file not allowed by ACL")"}},
        {PageSource::Embedded,
         PAGE,
         R"({"cmd":"plugin:event|listen","args":{"event":"e"}})",
         {false,
          R"("invalid args `handler` for command `listen`: command listen missing required key handler")"}},
        {PageSource::Embedded,
         PAGE,
         R"({"cmd":"plugin:event|unlisten","args":{"event":"e"}})",
         {false,
          R"("invalid args `eventId` for command `unlisten`: command unlisten missing required key eventId")"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text + " from " + (row.uri ? row.uri : "no page"));
        // A fresh instance per row keeps one row's state out of the next.
        PageMessages messages(row.source, "0.1.11");
        bool handed_over = false;
        // The handler catches any row that reaches the application; none should.
        messages.on_invoke([&](std::string, std::string, InvokeReply) { handed_over = true; });
        EXPECT_EQ(send(messages, row.text, row.uri), row.answer);
        EXPECT_FALSE(handed_over);
    }
}

TEST(PageMessages, HandTheApplicationsCommandsOverWithTheirArgumentText) {
    PageMessages messages(PageSource::Embedded, "0.1.11");
    std::vector<std::string> seen;
    // `args_json` is the args object's text; a message without args arrives as "{}".
    messages.on_invoke([&seen](std::string cmd, std::string args_json, InvokeReply reply) {
        seen.push_back(cmd + " " + args_json);
        reply.resolve(R"({"done":true})");
    });
    EXPECT_EQ(send(messages, R"({"cmd":"install_product","args":{"productSlug":"velmar"}})"),
              (Answer{true, R"({"done":true})"}));
    EXPECT_EQ(send(messages, R"({"cmd":"get_settings"})"), (Answer{true, R"({"done":true})"}));
    EXPECT_EQ(seen, (std::vector<std::string>{R"(install_product {"productSlug":"velmar"})",
                                              "get_settings {}"}));
}

TEST(PageMessages, WithoutAHandlerThePageHearsTheCommandEndedUnanswered) {
    PageMessages messages(PageSource::Embedded, "0.1.11");
    // Without `on_invoke`, the page gets the same rejection as a reply dropped unanswered.
    EXPECT_EQ(send(messages, R"({"cmd":"sign_out","args":{}})"),
              (Answer{false, R"("Command sign_out ended without an answer")"}));
}

TEST(PageMessages, ListenAndUnlistenKeepThePagesListeners) {
    PageMessages messages(PageSource::Embedded, "0.1.11");
    const std::string listen =
        R"({"cmd":"plugin:event|listen","args":{"event":"download://progress","handler":12}})";
    // Each listen gets a new id counting from 1, even for the same event and handler.
    EXPECT_EQ(send(messages, listen), (Answer{true, "1"}));
    EXPECT_EQ(send(messages, listen), (Answer{true, "2"}));
    auto listening = messages.listeners().listening_to("download://progress");
    ASSERT_EQ(listening.size(), 2u);
    // The page's handler number is kept as given.
    EXPECT_EQ(listening[0].handler, 12u);

    EXPECT_EQ(
        send(
            messages,
            R"({"cmd":"plugin:event|unlisten","args":{"event":"download://progress","eventId":1}})"),
        (Answer{true, "null"}));
    listening = messages.listeners().listening_to("download://progress");
    ASSERT_EQ(listening.size(), 1u);
    // The survivor is the second listen's id 2.
    EXPECT_EQ(listening[0].id, 2u);
}

}  // namespace
}  // namespace hub::platform
