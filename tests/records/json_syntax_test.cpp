// The reader's syntax texts and the place it names, checked through real records.
#include <gtest/gtest.h>

#include "case_names.hpp"
#include "read_helpers.hpp"
#include "records/auth_records.hpp"
#include "records/json_value.hpp"

namespace hub::records {
namespace {

using testing::read_outcome;

struct SyntaxCase {
    const char* text;
    const char* outcome;
};

class UserResponseSyntax : public ::testing::TestWithParam<SyntaxCase> {};

TEST_P(UserResponseSyntax, ReportsTextAndPlace) {
    EXPECT_EQ(read_outcome<UserResponse>(GetParam().text), GetParam().outcome) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, UserResponseSyntax,
    ::testing::Values(
        SyntaxCase{"", "EOF while parsing a value at line 1 column 0"},
        SyntaxCase{"   ", "EOF while parsing a value at line 1 column 3"},
        SyntaxCase{R"({"id":"a"})", "ok"}, SyntaxCase{"{\"id\":\"a\"}\n  \t", "ok"},
        SyntaxCase{R"({"id":"a"} x)", "trailing characters at line 1 column 12"},
        SyntaxCase{R"({"id":"a"}{})", "trailing characters at line 1 column 11"},
        SyntaxCase{R"({"id":"a")", "EOF while parsing an object at line 1 column 9"},
        SyntaxCase{R"({"id":"a",)", "EOF while parsing a value at line 1 column 10"},
        SyntaxCase{R"({"id":"a",})", "trailing comma at line 1 column 11"},
        SyntaxCase{R"({"id":"a" "x":1})", "expected `,` or `}` at line 1 column 11"},
        SyntaxCase{R"({"id" "a"})", "expected `:` at line 1 column 7"},
        SyntaxCase{R"({id:"a"})", "key must be a string at line 1 column 2"},
        SyntaxCase{R"({"id":"a)", "EOF while parsing a string at line 1 column 8"},
        SyntaxCase{R"({"id":"a\q"})", "invalid escape at line 1 column 10"},
        SyntaxCase{R"({"id":"\u12G4"})", "invalid escape at line 1 column 13"},
        SyntaxCase{R"({"id":"\u12)", "EOF while parsing a string at line 1 column 11"},
        SyntaxCase{R"({"id":"\ud800x"})", "unexpected end of hex escape at line 1 column 14"},
        SyntaxCase{R"({"id":"\udc00"})",
                   "lone leading surrogate in hex escape at line 1 column 13"},
        SyntaxCase{R"({"id":"\ud800\u0041"})",
                   "lone leading surrogate in hex escape at line 1 column 19"},
        SyntaxCase{R"({"id":"\ud83d\ude00"})", "ok"},
        SyntaxCase{
            "{\"id\":\"a\tb\"}",
            "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 9"},
        SyntaxCase{"{\"id\":\"\xff\"}", "invalid unicode code point at line 1 column 9"},
        SyntaxCase{R"({"id":nul})", "expected ident at line 1 column 10"},
        SyntaxCase{R"({"id":nu)", "EOF while parsing a value at line 1 column 8"},
        SyntaxCase{R"({"id":-})", "invalid number at line 1 column 8"},
        SyntaxCase{R"({"id":01})", "invalid number at line 1 column 8"},
        SyntaxCase{R"({"id":1.})", "invalid number at line 1 column 9"},
        SyntaxCase{R"({"id":1e+})", "invalid number at line 1 column 10"},
        SyntaxCase{R"({"id":1e400})", "number out of range at line 1 column 11"},
        SyntaxCase{R"({"id":@})", "expected value at line 1 column 7"},
        SyntaxCase{"{\n  \"id\": 5\n}",
                   "invalid type: integer `5`, expected a string at line 2 column 9"},
        SyntaxCase{R"({"id":"a","id":"a"})", "duplicate field `id` at line 1 column 14"},
        SyntaxCase{R"({"email":"a"})", "missing field `id` at line 1 column 13"},
        SyntaxCase{R"({"id":null})", "invalid type: null, expected a string at line 1 column 10"},
        SyntaxCase{R"(7)",
                   "invalid type: integer `7`, expected struct UserResponse at line 1 column 1"},
        SyntaxCase{R"("x")",
                   "invalid type: string \"x\", expected struct UserResponse at line 1 column 3"},
        SyntaxCase{
            R"(["a",null])",
            "invalid length 2, expected struct UserResponse with 3 elements at line 1 column 10"},
        SyntaxCase{R"(["a",null,null,1])", "trailing characters at line 1 column 16"},
        SyntaxCase{R"(["a",null,null,])", "trailing comma at line 1 column 16"},
        SyntaxCase{R"(["a",null,])", "trailing comma at line 1 column 11"},
        SyntaxCase{R"(["a" null])", "expected `,` or `]` at line 1 column 6"},
        SyntaxCase{R"(["a",null,null)", "EOF while parsing a list at line 1 column 14"}),
    hub::testing::case_index);

// Values of undeclared keys are skipped token by token; they must still be well formed.
INSTANTIATE_TEST_SUITE_P(
    SkippedValues, UserResponseSyntax,
    ::testing::Values(
        SyntaxCase{R"({"x":{"a":[1,{"b":null}],"c":"\u00e9"},"id":"a"})", "ok"},
        SyntaxCase{R"({"x":[1,],"id":"a"})", "expected value at line 1 column 9"},
        SyntaxCase{R"({"x":{"a":1,},"id":"a"})", "key must be a string at line 1 column 13"},
        SyntaxCase{R"({"x":[1 2],"id":"a"})", "expected `,` or `]` at line 1 column 9"},
        SyntaxCase{R"({"x":{"a" 1},"id":"a"})", "expected `:` at line 1 column 11"},
        SyntaxCase{R"({"x":[)", "EOF while parsing a list at line 1 column 6"},
        SyntaxCase{R"({"x":[1)", "EOF while parsing a list at line 1 column 7"},
        SyntaxCase{R"({"x":"\x"})", "invalid escape at line 1 column 8"},
        SyntaxCase{R"({"x":-x})", "invalid number at line 1 column 7"},
        SyntaxCase{R"({"x":1.5e,"id":"a"})", "invalid number at line 1 column 10"}),
    hub::testing::case_index);

TEST(JsonNesting, ValueTreeAllowsAtMost127OpenLevels) {
    EXPECT_TRUE(parse_value(std::string(127, '[') + std::string(127, ']')));
    auto deep = parse_value(std::string(128, '[') + std::string(128, ']'));
    ASSERT_FALSE(deep);
    EXPECT_EQ(deep.error().text(), "recursion limit exceeded at line 1 column 128");
}

TEST(JsonNesting, SkippedValuesOfAnyDepthCostNoLevels) {
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    EXPECT_EQ(read_outcome<UserResponse>(R"({"x":)" + deep + R"(,"id":"a"})"), "ok");
}

TEST(JsonKeys, EscapedKeyMatchesAndCaseMatters) {
    auto user = parse_whole<UserResponse>(R"({"\u0069d":"a","ID":"b","Email":"c"})");
    ASSERT_TRUE(user);
    EXPECT_EQ(user->id, "a");
    EXPECT_FALSE(user->email);
}

TEST(JsonStrings, EscapesDecodeToUtf8) {
    auto user = parse_whole<UserResponse>(R"({"id":"\"\\\/\b\f\n\r\t\u00e9\ud83d\ude00 é"})");
    ASSERT_TRUE(user);
    EXPECT_EQ(user->id, "\"\\/\b\f\n\r\t\xc3\xa9\xf0\x9f\x98\x80 \xc3\xa9");
}

}  // namespace
}  // namespace hub::records
