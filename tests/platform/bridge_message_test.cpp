// Reading the page's messages and the arguments of the event commands, and the JSON strings
// the layer writes, with JavaScriptCore as the page would.

#include "platform/webview/bridge_message.hpp"

#include <gtest/gtest.h>
#include <jsc/jsc.h>

#include <memory>

#include "base/json_quote.hpp"

namespace hub::platform {
namespace {

// Each test gets its own JavaScriptCore context, released in TearDown, so the layer's strings are
// parsed the same way the page would parse them.
class BridgeMessage : public ::testing::Test {
  protected:
    void TearDown() override { g_object_unref(ctx); }
    // What the page would read back from `json`, as a string value.
    std::string string_value(const std::string& json) {
        // This returns null on invalid JSON. EXPECT rather than ASSERT lets the helper still
        // return an empty string.
        JSCValue* v = jsc_value_new_from_json(ctx, json.c_str());
        EXPECT_TRUE(v && jsc_value_is_string(v)) << json;
        if (!v) return {};
        // The returned C string is newly allocated, so it is freed with g_free and the value is
        // unreferenced.
        char* s = jsc_value_to_string(v);
        std::string out(s);
        g_free(s);
        g_object_unref(v);
        return out;
    }
    JSCContext* ctx = jsc_context_new();
};

TEST_F(BridgeMessage, ReadsCommandAndArguments) {
    auto m = parse_ipc_message(
        R"({"cmd":"install_product","args":{"productSlug":"velmar","sha256":"ab"}})");
    ASSERT_TRUE(m) << m.error();
    EXPECT_EQ(m->cmd, "install_product");
    // The arguments are kept as the raw substring of the message. When "args" is missing they
    // become "{}".
    EXPECT_EQ(m->args_json, R"({"productSlug":"velmar","sha256":"ab"})");

    auto no_args = parse_ipc_message(R"({"cmd":"get_settings"})");
    ASSERT_TRUE(no_args);
    EXPECT_EQ(no_args->args_json, "{}");
}

TEST_F(BridgeMessage, RefusesMalformedMessages) {
    // The refused inputs are empty text, non-JSON, a top level that is not an object, a missing
    // cmd, a non-string cmd, and args given as an array, a string or null. An explicit null is
    // refused even though a missing args is accepted.
    for (const char* text :
         {"", "not json", "[]", "\"cmd\"", R"({"args":{}})", R"({"cmd":5,"args":{}})",
          R"({"cmd":"x","args":[1]})", R"({"cmd":"x","args":"a"})", R"({"cmd":"x","args":null})"}) {
        EXPECT_FALSE(parse_ipc_message(text)) << text;
    }
}

// A name is kept whole: one that holds NUL or an escaped surrogate pair is not cut short or
// swapped for another, and a name the reader cannot take is refused with the reader's own fault.
TEST_F(BridgeMessage, KeepsTheNameWholeAndNamesTheFault) {
    auto nul = parse_ipc_message(R"({"cmd":"get_settings\u0000junk","args":{}})");
    ASSERT_TRUE(nul) << nul.error();
    EXPECT_EQ(nul->cmd, std::string("get_settings\0junk", 17));

    auto gate = parse_ipc_message(R"({"cmd":"plugin:app|version\u0000zzz"})");
    ASSERT_TRUE(gate) << gate.error();
    // The 18 characters of plugin:app|version, the NUL and zzz give 22. Here args is also absent.
    EXPECT_EQ(gate->cmd.size(), 22u);

    auto lone = parse_ipc_message(R"({"cmd":"x\udc00y","args":{}})");
    ASSERT_FALSE(lone);
    // The fault text is the reader's own message, behind the prefix "malformed ipc message: ".
    EXPECT_EQ(lone.error(),
              "malformed ipc message: lone leading surrogate in hex escape at line 1 column 15");
}

// The arguments stay text for the command's task; only their opening brace is looked at here.
TEST_F(BridgeMessage, LeavesTheArgumentsUnread) {
    // The same bad escape is accepted inside args because args are not decoded. The trailing space
    // after the object is allowed, and the args text stops at its closing brace.
    auto m = parse_ipc_message(R"({"cmd":"set_theme","args":{"theme":"\udc00"}} )");
    ASSERT_TRUE(m) << m.error();
    EXPECT_EQ(m->args_json, R"({"theme":"\udc00"})");
}

TEST_F(BridgeMessage, ListenAndUnlistenArguments) {
    auto listen = parse_listen_args(
        R"({"event":"download://progress","handler":12,"target":{"kind":"Any"}})");
    ASSERT_TRUE(listen) << listen.error();
    EXPECT_EQ(listen->event, "download://progress");
    EXPECT_EQ(listen->handler, 12u);

    auto unlisten = parse_unlisten_args(R"({"event":"download://progress","eventId":3})");
    ASSERT_TRUE(unlisten) << unlisten.error();
    EXPECT_EQ(unlisten->event_id, 3u);

    // Errors follow the form "invalid args `key` for command `cmd`: reason". handler must be a
    // non-negative integer, so -1, 1.5 and "1" all fail. event must be a non-empty string.
    const std::vector<std::pair<const char*, const char*>> refused = {
        {R"({"event":"e"})",
         "invalid args `handler` for command `listen`: command listen missing required key "
         "handler"},
        {R"({"handler":1})",
         "invalid args `event` for command `listen`: command listen missing required key event"},
        {R"({"event":"e","handler":-1})",
         "invalid args `handler` for command `listen`: expected a non-negative integer"},
        {R"({"event":"e","handler":1.5})",
         "invalid args `handler` for command `listen`: expected a non-negative integer"},
        {R"({"event":"e","handler":"1"})",
         "invalid args `handler` for command `listen`: expected a non-negative integer"},
        {R"({"event":7,"handler":1})",
         "invalid args `event` for command `listen`: expected a string"},
        {R"({"event":"","handler":1})",
         "invalid args `event` for command `listen`: expected a non-empty string"},
    };
    for (const auto& [args, text] : refused) {
        auto r = parse_listen_args(args);
        ASSERT_FALSE(r) << args;
        EXPECT_EQ(r.error(), text);
    }
    // eventId is required for unlisten, in the same missing-key form.
    auto no_id = parse_unlisten_args(R"({"event":"e"})");
    ASSERT_FALSE(no_id);
    EXPECT_EQ(no_id.error(),
              "invalid args `eventId` for command `unlisten`: command unlisten missing required "
              "key eventId");
}

TEST_F(BridgeMessage, QuotedStringsReadBackUnchanged) {
    // The cases cover the empty string, quotes, backslash, slash, the named escapes including \b
    // and \f, raw control bytes 0x01 and 0x1f, and multibyte UTF-8. Each must read back unchanged
    // through JSC.
    for (std::string text :
         {std::string(""), std::string("Command plugin:x|y not allowed by ACL"),
          std::string("quote \" backslash \\ slash /"), std::string("tab\tline\nreturn\r\b\f"),
          std::string("\x01\x1f control"), std::string("Grüße – ✓")}) {
        EXPECT_EQ(string_value(hub::json_string(text)), text);
    }
}

TEST_F(BridgeMessage, RecognisesJsonValues) {
    // is_json accepts any JSON value, not only objects.
    for (const char* ok : {"null", "1", "\"s\"", R"({"kind":"offline","message":"m"})", "[1,2]"})
        EXPECT_TRUE(is_json(ok)) << ok;
    // Empty text, plain prose, unquoted keys and single-quoted strings are rejected.
    for (const char* bad : {"", "Command x not found", "{kind:1}", "'s'"})
        EXPECT_FALSE(is_json(bad)) << bad;
}

}  // namespace
}  // namespace hub::platform
