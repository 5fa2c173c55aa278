// What each record accepts and refuses, in both the object and the array form.
#include <gtest/gtest.h>

#include "case_names.hpp"
#include "read_helpers.hpp"
#include "records/auth_records.hpp"
#include "records/data_rows.hpp"
#include "records/download_records.hpp"
#include "records/manifest.hpp"
#include "records/preference_records.hpp"
#include "records/state_records.hpp"

namespace hub::records {
namespace {

using testing::read_outcome;

// One table row: the reader to run, the input text and the expected outcome; the row's name comes
// from NamedCase and becomes the test's name through hub::testing::case_name, passed as the last
// argument of each INSTANTIATE_TEST_SUITE_P below.
struct Case : hub::testing::NamedCase {
    // A plain function pointer, so every reader in the tables must take a string_view and return
    // the outcome text; each read_outcome instantiation below has exactly that signature.
    std::string (*read)(std::string_view);
    const char* text;
    // Because the match is on a prefix, a short expectation such as "invalid type: string" accepts
    // any detail after it, while a full text with its line and column pins the position too.
    const char* outcome;  // "ok", or the start of the error text
};

class RecordCases : public ::testing::TestWithParam<Case> {};

// Runs the row's reader on its text and passes when the outcome begins with the expected text; a
// read that succeeds yields "ok", so it matches only rows that expect "ok".
TEST_P(RecordCases, ReadOrRefuse) {
    const std::string outcome = GetParam().read(GetParam().text);
    // rfind with start position 0 can only find the prefix at position 0, so the result is 0 when
    // the outcome starts with the expectation and npos otherwise; on failure the message prints
    // the input, the text produced and the text wanted.
    EXPECT_EQ(outcome.rfind(GetParam().outcome, 0), 0u)
        << GetParam().text << "\n  gave: " << outcome << "\n  want: " << GetParam().outcome;
}

// Each alias fixes read_outcome to one record type, so every row goes through parse_whole for its
// type and the tables name readers rather than template arguments.
constexpr auto token = read_outcome<TokenResponse>;
constexpr auto auth_error = read_outcome<AuthErrorBody>;
constexpr auto settings = read_outcome<Settings>;
// The two list readers read a whole list, so their texts must be an array at the top level; a lone
// object is refused in the data rows below.
constexpr auto products = read_outcome<std::vector<Product>>;
constexpr auto account_rows = read_outcome<std::vector<AccountRow>>;
constexpr auto postgrest = read_outcome<PostgrestError>;
constexpr auto ticket = read_outcome<Ticket>;
constexpr auto download_error = read_outcome<DownloadError>;
constexpr auto manifest = read_outcome<Manifest>;
constexpr auto verdict = read_outcome<WindowsSignature>;

// Token and auth error replies. A null expires_in reads, but 3600.0 is refused because only
// integers fit, and 9223372036854775808 is refused as one past the largest i64,
// 9223372036854775807. Unknown keys are skipped at every depth, while a missing or null user is
// refused. In the array form fields go by position, so ["a","r",5] has 3 elements where 4 are
// wanted. Empty and plain text bodies fail as unreadable.
INSTANTIATE_TEST_SUITE_P(
    AuthReplies, RecordCases,
    ::testing::Values(
        Case{"token with its user", token,
             R"({"access_token":"a","refresh_token":"r","user":{"id":"u"}})", "ok"},
        Case{"null expires_in", token,
             R"({"access_token":"a","refresh_token":"r","expires_in":null,"user":{"id":"u"}})",
             "ok"},
        Case{"fractional expires_in", token,
             R"({"access_token":"a","refresh_token":"r","expires_in":3600.0,"user":{"id":"u"}})",
             "invalid type: floating point `3600.0`, expected i64 at line 1 column 59"},
        Case{
            "expires_in past i64", token,
            R"({"access_token":"a","refresh_token":"r","expires_in":9223372036854775808,"user":{"id":"u"}})",
            "invalid value: integer `9223372036854775808`, expected i64"},
        Case{"user without id", token,
             R"({"access_token":"a","refresh_token":"r","user":{"email":"e"}})",
             "missing field `id`"},
        Case{"no user", token, R"({"access_token":"a","refresh_token":"r"})",
             "missing field `user`"},
        Case{"null user", token, R"({"access_token":"a","refresh_token":"r","user":null})",
             "invalid type: null, expected struct UserResponse"},
        Case{"unknown keys skipped at every depth", token,
             R"({"x":{"y":[1]},"access_token":"a","refresh_token":"r","user":{"id":"u","z":{}}})",
             "ok"},
        Case{"array form one short", token, R"(["a","r",5])",
             "invalid length 3, expected struct TokenResponse with 4 elements at line 1 column 11"},
        Case{"auth error body", auth_error, R"({"error_code":"bad","msg":"m"})", "ok"},
        Case{"numeric error_code", auth_error, R"({"error_code":400})",
             "invalid type: integer `400`, expected a string"},
        Case{"empty auth error", auth_error, "", "EOF while parsing a value"},
        Case{"plain text auth error", auth_error, "Bad Gateway",
             "expected value at line 1 column 1"},
        Case{"auth error array one short", auth_error, R"([null,null,null,null])",
             "invalid length 4, expected struct AuthErrorBody with 5 elements"}),
    hub::testing::case_name);

// The settings file. Both {} and [] read, leaving the defaults. The theme may be a lowercase name
// or a map of one key whose value is null; capitals, null, numbers, a value other than null, two
// keys, no keys and non-string keys are all refused. The array form holds at most four positions,
// so a fifth element is refused as trailing characters at column 25. Unknown keys and a null
// folder are accepted.
INSTANTIATE_TEST_SUITE_P(
    SettingsFile, RecordCases,
    ::testing::Values(
        Case{"empty object", settings, "{}", "ok"}, Case{"empty array", settings, "[]", "ok"},
        Case{"array with theme only", settings, R"(["light"])", "ok"},
        Case{"theme as one key map", settings, R"({"theme":{"light":null}})", "ok"},
        Case{"null folder and an unknown key", settings, R"({"download_dir":null,"future":[1,2]})",
             "ok"},
        Case{"theme in capitals", settings, R"({"theme":"Dark"})",
             "unknown variant `Dark`, expected one of `dark`, `light`, `system` at line 1 column "
             "15"},
        Case{"null theme", settings, R"({"theme":null})", "expected value at line 1 column 10"},
        Case{"numeric theme", settings, R"({"theme":5})", "expected value at line 1 column 10"},
        Case{"one key map with a value", settings, R"({"theme":{"dark":1}})",
             "invalid type: integer `1`, expected unit at line 1 column 18"},
        Case{"two key map", settings, R"({"theme":{"dark":null,"light":null}})",
             "expected value at line 1 column 21"},
        Case{"unclosed one key map", settings, R"({"theme":{"dark":null)",
             "EOF while parsing an object at line 1 column 21"},
        Case{"empty one key map", settings, R"({"theme":{}})",
             "expected value at line 1 column 11"},
        Case{"numeric key", settings, R"({"theme":{5:null}})",
             "key must be a string at line 1 column 11"},
        Case{"boolean key", settings, R"({"theme":{true:null}})",
             "key must be a string at line 1 column 11"},
        Case{"map cut after its brace", settings, R"({"theme":{)",
             "EOF while parsing an object at line 1 column 10"},
        Case{"array one too long", settings, R"(["light",null,null,null,"x"])",
             "trailing characters at line 1 column 25"},
        Case{"numeric plugin_dir", settings, R"({"plugin_dir":5})",
             "invalid type: integer `5`, expected a string"}),
    hub::testing::case_name);

// Product and account rows. Product arrays of six and of eight elements read but five is refused,
// though the error names eight elements. Download sizes must form a map of non-negative integers:
// null, -1, 1.5 and "1" are refused. A repeated product_name is refused, and a null email in an
// account row is refused as not a string.
INSTANTIATE_TEST_SUITE_P(
    DataRows, RecordCases,
    ::testing::Values(
        Case{"no products", products, "[]", "ok"},
        Case{"product as object", products,
             R"([{"product_slug":"a","product_name":"A","kind":"instrument"}])", "ok"},
        Case{"product array of six", products, R"([["a","A","k",null,null,null]])", "ok"},
        Case{"product array of five", products, R"([["a","A","k",null,null]])",
             "invalid length 5, expected struct Product with 8 elements"},
        Case{"product array of eight", products,
             R"([["a","A","k",null,null,null,{"windows":1},2]])", "ok"},
        Case{"null download sizes", products,
             R"([{"product_slug":"a","product_name":"A","kind":"k","latest_download_sizes":null}])",
             "invalid type: null, expected a map"},
        Case{
            "negative download size", products,
            R"([{"product_slug":"a","product_name":"A","kind":"k","latest_download_sizes":{"windows":-1}}])",
            "invalid value: integer `-1`, expected u64"},
        Case{
            "fractional download size", products,
            R"([{"product_slug":"a","product_name":"A","kind":"k","latest_download_sizes":{"windows":1.5}}])",
            "invalid type: floating point `1.5`, expected u64"},
        Case{
            "download size as text", products,
            R"([{"product_slug":"a","product_name":"A","kind":"k","latest_download_sizes":{"windows":"1"}}])",
            "invalid type: string \"1\", expected u64"},
        Case{"duplicate product_name", products,
             R"([{"product_slug":"a","product_name":"A","product_name":"B","kind":"k"}])",
             "duplicate field `product_name`"},
        Case{"object instead of list", products, R"({"product_slug":"a"})",
             "invalid type: map, expected a sequence at line 1 column 0"},
        Case{"null email in account row", account_rows, R"([{"email":null}])",
             "invalid type: null, expected a string"},
        Case{"account row", account_rows, R"([{"email":"e"}])", "ok"},
        Case{"postgrest error", postgrest, R"({"message":"m"})", "ok"},
        Case{"plain text postgrest error", postgrest, "permission denied", "expected value"}),
    hub::testing::case_name);

// Download tickets. The array form reads with four elements and is refused with three, though the
// error names seven. An unsigned byte_size takes -0, which has no fraction or exponent, but
// refuses -0.0, -1 and text. A null sha256 and unknown keys are accepted.
INSTANTIATE_TEST_SUITE_P(
    Tickets, RecordCases,
    ::testing::Values(
        Case{"ticket as object", ticket,
             R"({"url":"u","file_name":"f","byte_size":0,"version":"1"})", "ok"},
        Case{"ticket as array", ticket, R"(["u","f",1,"1"])", "ok"},
        Case{"ticket array one short", ticket, R"(["u","f",1])",
             "invalid length 3, expected struct Ticket with 7 elements"},
        // Minus zero has neither fraction nor exponent: an integer, 0.
        Case{"minus zero byte size", ticket,
             R"({"url":"u","file_name":"f","byte_size":-0,"version":"1"})", "ok"},
        Case{"minus zero in manifest array", manifest, R"([-0,"p","1",-0,[]])", "ok"},
        Case{"minus zero point zero byte size", ticket,
             R"({"url":"u","file_name":"f","byte_size":-0.0,"version":"1"})",
             "invalid type: floating point `-0.0`, expected u64"},
        Case{"negative byte size", ticket,
             R"({"url":"u","file_name":"f","byte_size":-1,"version":"1"})",
             "invalid value: integer `-1`, expected u64"},
        Case{"byte size as text", ticket,
             R"({"url":"u","file_name":"f","byte_size":"9","version":"1"})",
             "invalid type: string"},
        Case{"unknown keys and null sha256", ticket,
             R"({"url":"u","file_name":"f","byte_size":1,"version":"1","sha256":null,"extra":{}})",
             "ok"},
        Case{"download error", download_error, R"({"reason":"no_artifact"})", "ok"},
        Case{"download error array one short", download_error, R"(["e"])",
             "invalid length 1, expected struct DownloadError with 2 elements"}),
    hub::testing::case_name);

// Manifests, which refuse unknown keys both at the top and in each member, and match key names
// case by case. Keys may come in any order. The schema must be a u32, so 4294967296, one past the
// largest u32, is refused, as are -1 and 1.0. In the member with no keys among others, the
// expected error is its missing path, reported ahead of the unknown mode in the member after it.
INSTANTIATE_TEST_SUITE_P(
    Manifests, RecordCases,
    ::testing::Values(
        Case{"manifest in any key order", manifest,
             R"({"entries":[],"version":"1","total_bytes":0,"product_slug":"p","schema":1})", "ok"},
        Case{"unknown manifest key", manifest,
             R"({"schema":1,"product_slug":"p","version":"1","total_bytes":0,"entries":[],"x":1})",
             "unknown field `x`, expected one of `schema`, `product_slug`, `version`, "
             "`total_bytes`, `entries` at line 1 column 77"},
        Case{"key in wrong case", manifest, R"({"Schema":1})",
             "unknown field `Schema`, expected one of"},
        Case{"no version", manifest, R"({"schema":1,"product_slug":"p","total_bytes":0})",
             "missing field `version`"},
        Case{"schema past u32", manifest, R"({"schema":4294967296})",
             "invalid value: integer `4294967296`, expected u32"},
        Case{"negative schema", manifest, R"({"schema":-1})",
             "invalid value: integer `-1`, expected u32"},
        Case{"fractional schema", manifest, R"({"schema":1.0})",
             "invalid type: floating point `1.0`, expected u32"},
        Case{"manifest array one short", manifest, R"([1,"p","1",0])",
             "invalid length 4, expected struct Manifest with 5 elements"},
        Case{"member array one short", manifest, R"([1,"p","1",0,[["a",1]]])",
             "invalid length 2, expected struct Member with 3 elements"},
        Case{"member bytes as text", manifest,
             R"([1,"p","1",0,[{"path":"a","bytes":"1","sha256":"h"}]])",
             "invalid type: string \"1\", expected u64"},
        Case{"member without sha256", manifest,
             R"([1,"p","1",0,[{"path":"a","bytes":1,"sha256":"h"},{"path":"b","bytes":1}]])",
             "missing field `sha256`"},
        Case{
            "empty member among others", manifest,
            R"([1,"p","1",0,[{"path":"a","bytes":1,"sha256":"h"},{},{"path":"c","bytes":1,"sha256":"h","mode":1}]])",
            "missing field `path`"},
        Case{"unknown member key", manifest,
             R"([1,"p","1",0,[{"path":"c","bytes":1,"sha256":"h","mode":1}]])",
             "unknown field `mode`, expected one of `path`, `bytes`, `sha256`"}),
    hub::testing::case_name);

// Signature verdicts: valid is required and must be a boolean, while subject and thumbprint may be
// null or absent. The array form takes three positions, so [true] is refused.
INSTANTIATE_TEST_SUITE_P(
    SignatureVerdicts, RecordCases,
    ::testing::Values(
        Case{"valid only", verdict, R"({"valid":true})", "ok"},
        Case{"unsigned with nulls", verdict,
             R"({"valid":false,"subject":null,"thumbprint":null,"status":"NotSigned"})", "ok"},
        Case{"no valid", verdict, R"({"subject":"CN=x"})", "missing field `valid`"},
        Case{"valid as text", verdict, R"({"valid":"true"})",
             "invalid type: string \"true\", expected a boolean"},
        // The text met is shown as it is, not escaped.
        Case{"text shown unescaped", verdict, R"({"valid":"say \"hi\"\\\n"})",
             "invalid type: string \"say \"hi\"\\\n\", expected a boolean"},
        Case{"verdict array one short", verdict, R"([true])",
             "invalid length 1, expected struct WindowsSignature with 3 elements"},
        Case{"verdict array", verdict, R"([true,"CN=x","AB"])", "ok"}),
    hub::testing::case_name);

// Reads through the record's own entry point and checks that each field lands in its member. A
// negative expires_in is kept as -5, and an empty email_confirmed_at stays an empty string rather
// than absent.
TEST(TokenResponse, ReadsEveryField) {
    auto reply = parse_token_response(
        R"({"access_token":"a","token_type":"bearer","refresh_token":"r","expires_in":-5,)"
        R"("user":{"id":"u","email":"e@x","email_confirmed_at":""}})");
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->access_token, "a");
    EXPECT_EQ(reply->refresh_token, "r");
    EXPECT_EQ(reply->expires_in, -5);
    EXPECT_EQ(reply->user.id, "u");
    EXPECT_EQ(reply->user.email, "e@x");
    EXPECT_EQ(reply->user.email_confirmed_at, "");
}

// The one-key map {"light":null} gives Theme::Light, an absent download_dir leaves the optional
// empty, and an empty array leaves the theme at its default, Theme::System.
TEST(Settings, ReadsTheOneKeyThemeAndDefaultsTheRest) {
    auto s = parse_settings(R"({"theme":{"light":null},"plugin_dir":"/p"})");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->theme, Theme::Light);
    EXPECT_EQ(s->plugin_dir, "/p");
    EXPECT_FALSE(s->download_dir);
    auto defaults = parse_settings("[]");
    ASSERT_TRUE(defaults);
    EXPECT_EQ(defaults->theme, Theme::System);
}

// After fill_download_size, download_size comes from the "windows" entry alone. In row a the key
// repeats and the later value, 3, is kept, leaving two keys in the map. Row b's "Windows" does not
// match because the key is compared by case, and row c has no map. The download_size of 9 in each
// text is kept in none of the rows.
TEST(Product, DownloadSizeComesOnlyFromTheWindowsEntry) {
    auto rows = parse_product_rows(
        R"([{"product_slug":"a","product_name":"A","kind":"k","download_size":9,)"
        R"("latest_download_sizes":{"windows":1,"macos":2,"windows":3}},)"
        R"({"product_slug":"b","product_name":"B","kind":"k","download_size":9,)"
        R"("latest_download_sizes":{"Windows":1}},)"
        R"({"product_slug":"c","product_name":"C","kind":"k","download_size":9}])");
    ASSERT_TRUE(rows);
    for (auto& p : *rows) fill_download_size(p);
    EXPECT_EQ((*rows)[0].download_size, 3u);
    EXPECT_EQ((*rows)[0].latest_download_sizes.size(), 2u);
    EXPECT_FALSE((*rows)[1].download_size);
    EXPECT_FALSE((*rows)[2].download_size);
}

// The version keeps its surrounding spaces exactly as sent, a null sha256 leaves the optional
// empty, and an absent component stays empty.
TEST(Ticket, KeepsTextsAsReceived) {
    auto t = parse_ticket(
        R"({"url":"u","file_name":"f","byte_size":7,"version":" 1.0 ","sha256":null})");
    ASSERT_TRUE(t);
    EXPECT_EQ(t->version, " 1.0 ");
    EXPECT_FALSE(t->sha256);
    EXPECT_FALSE(t->component);
}

}  // namespace
}  // namespace hub::records
