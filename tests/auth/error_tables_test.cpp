// The two tables that turn refusals of the hosted service into what the user is told.
#include <gtest/gtest.h>

#include "api/data_errors.hpp"
#include "auth/token_request.hpp"
#include "case_names.hpp"

namespace hub::auth {
namespace {

constexpr const char* CONFIRM =
    "Confirm your email address first \u2014 check your inbox for the link we sent.";
constexpr const char* ENDED = "Your session has ended. Please sign in again.";
constexpr const char* WRONG = "That email and password do not match an account.";
constexpr const char* TROUBLE = "ZORVA Works is having trouble right now. Try again shortly.";

// One row of the authentication table: status, raw body, whether the request was a token refresh,
// and the error it must give; the name from NamedCase becomes the test name through case_name.
struct AuthCase : hub::testing::NamedCase {
    std::uint16_t status;
    std::string body;
    // During a refresh, 400, 401, 403 and 422 without a confirmation code end the session; outside
    // one, 401 and 422 blame the credentials.
    bool during_refresh;
    // Compared with EXPECT_EQ, so both the kind and the message must match.
    HubError expected;
};

class AuthErrors : public ::testing::TestWithParam<AuthCase> {};

// Calls auth_error_message directly, with no process or network. Beyond the confirmation rows: 429
// asks the user to wait; 500 to 599 give the trouble message even during a refresh; other statuses
// take error_description, then msg, then message, using an empty string as it is; a numeric msg is
// not used; and a status with no usable text, such as 418, 302, 499 or 600, names itself in the
// unexpected-response message.
TEST_P(AuthErrors, FirstMatchingRowDecides) {
    const auto& c = GetParam();
    EXPECT_EQ(auth_error_message(c.status, c.body, c.during_refresh), c.expected);
}

// The confirmation message wins at any status, refresh or not, when error_code holds
// email_not_confirmed in any letter case, or when error holds it anywhere inside a longer string,
// including spaces in place of underscores. A non-string error_code gives no match, so a numeric
// one falls through to the credentials message.
INSTANTIATE_TEST_SUITE_P(
    Table, AuthErrors,
    ::testing::Values(
        AuthCase{"email_not_confirmed code",
                 400,
                 R"({"error_code":"email_not_confirmed"})",
                 false,
                 {ErrorKind::Credentials, CONFIRM}},
        AuthCase{"code in capitals during a refresh",
                 400,
                 R"({"error_code":"EMAIL_NOT_CONFIRMED"})",
                 true,
                 {ErrorKind::Credentials, CONFIRM}},
        AuthCase{"error text naming the code",
                 503,
                 R"({"error":"Email Not Confirmed yet"})",
                 false,
                 {ErrorKind::Credentials, CONFIRM}},
        AuthCase{"code inside a longer error",
                 200,
                 R"({"error":"x_email_not_confirmed_y"})",
                 false,
                 {ErrorKind::Credentials, CONFIRM}},
        // error_code wins over error; descriptions are never tested for the code.
        AuthCase{"error_code wins over error",
                 400,
                 R"({"error":"email_not_confirmed","error_code":"other"})",
                 false,
                 {ErrorKind::Credentials, WRONG}},
        AuthCase{"code only in the description",
                 400,
                 R"({"error_description":"email_not_confirmed"})",
                 false,
                 {ErrorKind::Credentials, WRONG}},
        AuthCase{"empty 400 during a refresh", 400, "", true, {ErrorKind::SessionExpired, ENDED}},
        AuthCase{"401 during a refresh", 401, "not json", true, {ErrorKind::SessionExpired, ENDED}},
        AuthCase{"403 during a refresh", 403, "{}", true, {ErrorKind::SessionExpired, ENDED}},
        AuthCase{"422 during a refresh", 422, "{}", true, {ErrorKind::SessionExpired, ENDED}},
        AuthCase{"401 html", 401, "<html>", false, {ErrorKind::Credentials, WRONG}},
        AuthCase{"numeric error_code",
                 422,
                 R"({"error_code":5})",
                 false,
                 {ErrorKind::Credentials, WRONG}},
        AuthCase{"429 too many attempts",
                 429,
                 R"({"msg":"slow down"})",
                 false,
                 {ErrorKind::Server, "Too many attempts. Wait a minute or two, then try again."}},
        AuthCase{"500", 500, "", false, {ErrorKind::Server, TROUBLE}},
        AuthCase{"503 during a refresh",
                 503,
                 R"({"error_description":"down"})",
                 true,
                 {ErrorKind::Server, TROUBLE}},
        AuthCase{"599", 599, "", false, {ErrorKind::Server, TROUBLE}},
        AuthCase{"msg before message",
                 404,
                 R"({"msg":"no route","message":"m"})",
                 false,
                 {ErrorKind::Server, "no route"}},
        AuthCase{"description before msg",
                 404,
                 R"({"error_description":"d","msg":"no route"})",
                 true,
                 {ErrorKind::Server, "d"}},
        AuthCase{"message alone",
                 404,
                 R"({"message":"only message"})",
                 false,
                 {ErrorKind::Server, "only message"}},
        AuthCase{"empty description",
                 409,
                 R"({"error_description":""})",
                 false,
                 {ErrorKind::Server, ""}},
        AuthCase{"418 without a body",
                 418,
                 "",
                 false,
                 {ErrorKind::Server, "Unexpected response from the server (418)."}},
        AuthCase{"302 with a numeric msg",
                 302,
                 R"({"msg":7})",
                 false,
                 {ErrorKind::Server, "Unexpected response from the server (302)."}},
        AuthCase{"600",
                 600,
                 "[]",
                 false,
                 {ErrorKind::Server, "Unexpected response from the server (600)."}},
        AuthCase{"499 during a refresh",
                 499,
                 "",
                 true,
                 {ErrorKind::Server, "Unexpected response from the server (499)."}}),
    hub::testing::case_name);

// One row of the data table: status, raw body and the expected error, with no refresh flag.
struct DataCase : hub::testing::NamedCase {
    std::uint16_t status;
    std::string body;
    HubError expected;
};

class DataErrors : public ::testing::TestWithParam<DataCase> {};

// A 401 whose code starts with 42, as both "42" and "42501" do, reports a permission problem on
// the service side; "4", PGRST301, a code padded with a leading space, no code or a non-JSON body
// all end the session.
TEST_P(DataErrors, FirstMatchingRowDecides) {
    EXPECT_EQ(api::data_error_message(GetParam().status, GetParam().body), GetParam().expected);
}

// Shared with the data-request tests, where two 401s carrying 42501 give this text.
constexpr const char* CANNOT_READ =
    "Your account cannot read that. This is a problem on our side \u2014 please contact support.";

// 403, 429 and 500 to 599 give fixed messages whatever the body. Every other status, 499 and 600
// included, builds the products message from a string message, else a string hint, else the status
// number; an empty message is kept as empty parentheses, while a numeric message drops to the
// status even though a hint is present.
INSTANTIATE_TEST_SUITE_P(
    Table, DataErrors,
    ::testing::Values(
        DataCase{"401 with 42501", 401, R"({"code":"42501"})", {ErrorKind::Server, CANNOT_READ}},
        DataCase{"401 with 42", 401, R"({"code":"42"})", {ErrorKind::Server, CANNOT_READ}},
        DataCase{"401 with 4", 401, R"({"code":"4"})", {ErrorKind::SessionExpired, ENDED}},
        DataCase{
            "401 with PGRST301", 401, R"({"code":"PGRST301"})", {ErrorKind::SessionExpired, ENDED}},
        DataCase{"401 with a padded code",
                 401,
                 R"({"code":" 42501"})",
                 {ErrorKind::SessionExpired, ENDED}},
        DataCase{"401 without a code",
                 401,
                 R"({"message":"no code"})",
                 {ErrorKind::SessionExpired, ENDED}},
        DataCase{"401 not json", 401, "not json", {ErrorKind::SessionExpired, ENDED}},
        DataCase{
            "403",
            403,
            R"({"code":"42501"})",
            {ErrorKind::Server,
             "Your account is not allowed to see that. If this looks wrong, contact support."}},
        DataCase{"429",
                 429,
                 "",
                 {ErrorKind::Server, "Too many requests. Give it a moment and try again."}},
        DataCase{"500", 500, R"({"message":"x"})", {ErrorKind::Server, TROUBLE}},
        DataCase{"599", 599, "", {ErrorKind::Server, TROUBLE}},
        DataCase{"499", 499, "", {ErrorKind::Server, "Could not load your products (status 499)."}},
        DataCase{"600", 600, "", {ErrorKind::Server, "Could not load your products (status 600)."}},
        DataCase{"404 message before hint",
                 404,
                 R"({"message":"m","hint":"h"})",
                 {ErrorKind::Server, "Could not load your products (m)."}},
        DataCase{"404 hint alone",
                 404,
                 R"({"hint":"h"})",
                 {ErrorKind::Server, "Could not load your products (h)."}},
        DataCase{"404 empty object",
                 404,
                 "{}",
                 {ErrorKind::Server, "Could not load your products (status 404)."}},
        DataCase{"404 not json",
                 404,
                 "oops",
                 {ErrorKind::Server, "Could not load your products (status 404)."}},
        DataCase{"404 empty message",
                 404,
                 R"({"message":""})",
                 {ErrorKind::Server, "Could not load your products ()."}},
        DataCase{"400 numeric message",
                 400,
                 R"({"message":5,"hint":"h"})",
                 {ErrorKind::Server, "Could not load your products (status 400)."}}),
    hub::testing::case_name);

}  // namespace
}  // namespace hub::auth
