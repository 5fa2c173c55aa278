// How a failed request becomes the error the page is shown, and how it names the address.
#include "http/http_error.hpp"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <string_view>

#include "case_names.hpp"

namespace hub {
namespace {

struct HttpCase : hub::testing::NamedCase {
    HttpError error;
    ErrorKind kind;
    const char* message;
};

class HttpMapping : public ::testing::TestWithParam<HttpCase> {};

TEST_P(HttpMapping, FollowsTheOrderOfTests) {
    const HubError e = hub_error_from_http(GetParam().error);
    EXPECT_EQ(e.kind, GetParam().kind);
    EXPECT_EQ(e.message, GetParam().message);
}

constexpr const char* OFFLINE =
    "Could not reach ZORVA Works. Check your internet connection and try again.";

INSTANTIATE_TEST_SUITE_P(
    Classes, HttpMapping,
    ::testing::Values(
        HttpCase{"time out is offline",
                 {CURLE_OPERATION_TIMEDOUT, 0, "Timeout was reached", {}},
                 ErrorKind::Offline,
                 OFFLINE},
        // A body failure whose cause is a time-out is still a time-out.
        HttpCase{"receive failure timed out is offline",
                 {CURLE_RECV_ERROR, ETIMEDOUT, "Failure when receiving data from the peer", {}},
                 ErrorKind::Offline,
                 OFFLINE},
        HttpCase{"bad encoding timed out is offline",
                 {CURLE_BAD_CONTENT_ENCODING, ETIMEDOUT, "bad encoding", {}},
                 ErrorKind::Offline,
                 OFFLINE},
        HttpCase{"refused connection is offline",
                 {CURLE_COULDNT_CONNECT, ECONNREFUSED, "Couldn't connect to server", {}},
                 ErrorKind::Offline,
                 OFFLINE},
        HttpCase{"unresolved host is offline",
                 {CURLE_COULDNT_RESOLVE_HOST, 0, "Couldn't resolve host name", {}},
                 ErrorKind::Offline,
                 OFFLINE},
        HttpCase{"unverified peer is offline",
                 {CURLE_PEER_FAILED_VERIFICATION, 0, "SSL peer certificate", {}},
                 ErrorKind::Offline,
                 OFFLINE},
        HttpCase{"bad encoding is a server fault",
                 {CURLE_BAD_CONTENT_ENCODING, 0, "Unrecognized content encoding", {}},
                 ErrorKind::Server,
                 "The server sent something we could not read."},
        HttpCase{"send failure is offline",
                 {CURLE_SEND_ERROR, 0, "Failed sending data to the peer", {}},
                 ErrorKind::Offline,
                 OFFLINE},
        // The connection closed before any reply: the request was not delivered.
        HttpCase{"empty reply is offline",
                 {CURLE_GOT_NOTHING, 0, "Empty reply from server", std::string("https://h/x")},
                 ErrorKind::Offline,
                 OFFLINE},
        HttpCase{"builder error is internal", HttpError::builder(), ErrorKind::Internal,
                 "Something went wrong: builder error"},
        // A signed link's token lives in its query: the address is shown without it.
        HttpCase{"partial file hides the query",
                 {CURLE_PARTIAL_FILE, 0, "transfer closed with 3096 bytes remaining to read",
                  std::string("https://h/object/sign/f/zeta.zip?token=secret#part")},
                 ErrorKind::Internal,
                 "Something went wrong: transfer closed with 3096 bytes remaining to read for url "
                 "(https://h/object/sign/f/zeta.zip)"},
        HttpCase{"receive failure hides the fragment",
                 {CURLE_RECV_ERROR, 0, "Failure when receiving data from the peer",
                  std::string("https://h/f.zip#token=secret")},
                 ErrorKind::Internal,
                 "Something went wrong: Failure when receiving data from the peer for url "
                 "(https://h/f.zip)"},
        HttpCase{
            "too many redirects names the address",
            {CURLE_TOO_MANY_REDIRECTS, 0, "Number of redirects hit maximum amount",
             std::string("https://h/x")},
            ErrorKind::Internal,
            "Something went wrong: Number of redirects hit maximum amount for url (https://h/x)"},
        HttpCase{"body error is internal",
                 {CURLE_RECV_ERROR, 0, "request or response body error", {}},
                 ErrorKind::Internal,
                 "Something went wrong: request or response body error"}),
    hub::testing::case_name);

// The address a message names is the one the request goes to, as libcurl writes it: a password,
// a query or a fragment may be secrets of the link. Where libcurl reads no address, none of the
// text is shown.
struct AddressCase : hub::testing::NamedCase {
    std::string_view address;
    const char* shown;
};

class AddressInMessage : public ::testing::TestWithParam<AddressCase> {};

TEST_P(AddressInMessage, LeavesOutWhatMayBeSecret) {
    const HubError e = hub_error_from_http(
        {CURLE_PARTIAL_FILE, 0, "transfer closed", std::string(GetParam().address)});
    EXPECT_EQ(e.kind, ErrorKind::Internal);
    EXPECT_EQ(e.message, std::string("Something went wrong: transfer closed for url (") +
                             GetParam().shown + ")");
    for (const char* secret : {"secret", "pa/ss", "token", "abc"})
        EXPECT_EQ(e.message.find(secret), std::string::npos) << e.message;
}

using namespace std::string_view_literals;
constexpr const char* UNREADABLE = "unreadable address";

INSTANTIATE_TEST_SUITE_P(
    Addresses, AddressInMessage,
    ::testing::Values(
        AddressCase{"plain address unchanged", "https://h.example/f/zeta.zip",
                    "https://h.example/f/zeta.zip"},
        AddressCase{"user and password", "https://user:secret@h.example/f.zip",
                    "https://h.example/f.zip"},
        AddressCase{"user alone", "https://user@h.example/f.zip", "https://h.example/f.zip"},
        AddressCase{"query", "https://h.example/f.zip?token=abc", "https://h.example/f.zip"},
        AddressCase{"fragment", "https://h.example/f.zip#x", "https://h.example/f.zip"},
        AddressCase{"all combined", "https://user:secret@h.example/f.zip?token=abc#x",
                    "https://h.example/f.zip"},
        AddressCase{"IPv6 host and port", "https://[2001:db8::1]:8443/f.zip",
                    "https://[2001:db8::1]:8443/f.zip"},
        AddressCase{"IPv6 host and port with everything else",
                    "https://user:secret@[2001:db8::1]:8443/f.zip?token=abc#x",
                    "https://[2001:db8::1]:8443/f.zip"},
        // libcurl requests the path "/" where the address names none.
        AddressCase{"no path", "https://user:secret@h.example", "https://h.example/"},
        AddressCase{"backslash before the at sign", "https://user:secret\\@h.example/f.zip",
                    "https://h.example/f.zip"},
        AddressCase{"query holding an at sign", "https://h.example?u=me@x.example",
                    "https://h.example/"},
        AddressCase{"at sign in the fragment", "https:/user:secret@h.example/f.zip#a@b",
                    "https://h.example/f.zip"},
        // libcurl takes one to three slashes after the scheme, and sends what it read.
        AddressCase{"one slash after the scheme", "https:/user:secret@h.example/f.zip",
                    "https://h.example/f.zip"},
        AddressCase{"three slashes after the scheme", "https:///user:secret@h.example/f.zip",
                    "https://h.example/f.zip"},
        AddressCase{"scheme in capitals and a dot segment",
                    "HTTPS://user:secret@h.example/a/../f.zip", "https://h.example/f.zip"},
        // Addresses libcurl refuses: no request goes out, and no part of them is shown.
        AddressCase{"slash in the password", "https://user:pa/ss@h.example/f.zip", UNREADABLE},
        AddressCase{"slash and number sign in the password", "https://user:pa/ss#x@h.example/f.zip",
                    UNREADABLE},
        AddressCase{"no scheme before the slashes", "//user:secret@h.example/f.zip", UNREADABLE},
        AddressCase{"no scheme", "user:secret@h.example/f.zip", UNREADABLE},
        AddressCase{"at signs in the password and path", "https://u:p@ss@h.example/a@b",
                    UNREADABLE},
        AddressCase{"number sign in the password", "https://user:pa#ss@h.example/f.zip",
                    UNREADABLE},
        AddressCase{"question mark in the password and a query",
                    "https://user:pa?ss@h.example/f.zip?token=abc", UNREADABLE},
        AddressCase{"both in the password, no path", "https://user:p#a?ss@h.example", UNREADABLE},
        // libcurl would read only the text before it.
        AddressCase{"NUL inside", "https://h.example/f\0.zip"sv, UNREADABLE}),
    hub::testing::case_name);

}  // namespace
}  // namespace hub
