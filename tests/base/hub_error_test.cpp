// The error model: constructors, text forms and wire form.
#include "base/hub_error.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <system_error>

namespace hub {
namespace {

// The untrusted kind with an empty message still serialises both fields. internal_error puts
// "Something went wrong: " before either a plain text or an error code's message, and the code's
// number follows in parentheses: ENOENT gives "(os error 2)".
TEST(HubError, ConstructorsKeepTheirTextsExactly) {
    EXPECT_EQ(serialize_hub_error(hub_error(ErrorKind::Untrusted, "")),
              R"({"kind":"untrusted","message":""})");
    EXPECT_EQ(internal_error(std::string("could not create /x: denied")).message,
              "Something went wrong: could not create /x: denied");
    EXPECT_EQ(server_error("s").kind, ErrorKind::Server);
    EXPECT_EQ(internal_error(std::error_code(ENOENT, std::system_category())).message,
              "Something went wrong: No such file or directory (os error 2)");
}

TEST(HubError, TextForms) {
    const HubError e = server_error("The server sent something we could not read.");
    EXPECT_EQ(hub_error_display(e), "The server sent something we could not read.");
    // The debug form names the kind in its enumerator spelling and escapes the quotes inside the
    // message. The display form is the bare message.
    EXPECT_EQ(hub_error_debug(hub_error(ErrorKind::SessionExpired, "say \"hi\"")),
              R"(HubError { kind: SessionExpired, message: "say \"hi\"" })");
}

TEST(HubError, WireFormNamesEveryKindInLowerCase) {
    const std::pair<ErrorKind, const char*> kinds[] = {
        {ErrorKind::Offline, "offline"},
        {ErrorKind::Credentials, "credentials"},
        {ErrorKind::SessionExpired, "session_expired"},
        {ErrorKind::Server, "server"},
        {ErrorKind::Keychain, "keychain"},
        {ErrorKind::Untrusted, "untrusted"},
        {ErrorKind::NotYetReleased, "not_yet_released"},
        {ErrorKind::Internal, "internal"},
    };
    // A kind on its own serialises as a quoted JSON string.
    for (auto [kind, name] : kinds) {
        EXPECT_EQ(serialize_error_kind(kind), std::string("\"") + name + "\"");
        // Inside a whole error, the message's newline comes out as the two characters backslash
        // and n, so the wire form stays on one line.
        EXPECT_EQ(serialize_hub_error(hub_error(kind, "m\n")),
                  std::string(R"({"kind":")") + name + R"(","message":"m\n"})");
    }
}

}  // namespace
}  // namespace hub
