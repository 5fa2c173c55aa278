// The reader's syntax texts and the place it names, checked through real records.
#include <gtest/gtest.h>

#include "case_names.hpp"
#include "read_helpers.hpp"
#include "records/auth_records.hpp"
#include "records/json_value.hpp"

namespace hub::records {
namespace {

using testing::read_outcome;

// Outcome is "ok" or the full error text, which ends with the line and column of the fault.
struct SyntaxCase : hub::testing::NamedCase {
    const char* text;
    const char* outcome;
};

class UserResponseSyntax : public ::testing::TestWithParam<SyntaxCase> {};

// read_outcome reads the text as one UserResponse, after which only white space may follow.
TEST_P(UserResponseSyntax, ReportsTextAndPlace) {
    EXPECT_EQ(read_outcome<UserResponse>(GetParam().text), GetParam().outcome) << GetParam().text;
}

// The column counts bytes taken on the current line, so empty text gives column 0 and three spaces
// give column 3. Trailing characters are placed at the first byte that is not white space after
// the value. In `{"id":"a"} x` the object ends at column 10, the space is 11 and x is 12. On line
// two of "error on line two", the column restarts: two spaces, "id" at 3 to 6, the colon at 7, a
// space at 8, so the 5 is at column 9. Type and missing-field faults are placed at the last byte
// of the value or object. In array form, exactly three elements are expected.
INSTANTIATE_TEST_SUITE_P(
    Texts, UserResponseSyntax,
    ::testing::Values(
        SyntaxCase{"empty text", "", "EOF while parsing a value at line 1 column 0"},
        SyntaxCase{"only white space", "   ", "EOF while parsing a value at line 1 column 3"},
        SyntaxCase{"one object", R"({"id":"a"})", "ok"},
        SyntaxCase{"white space after the object", "{\"id\":\"a\"}\n  \t", "ok"},
        SyntaxCase{"text after the object", R"({"id":"a"} x)",
                   "trailing characters at line 1 column 12"},
        SyntaxCase{"second object", R"({"id":"a"}{})", "trailing characters at line 1 column 11"},
        SyntaxCase{"object cut before its brace", R"({"id":"a")",
                   "EOF while parsing an object at line 1 column 9"},
        SyntaxCase{"object cut after a comma", R"({"id":"a",)",
                   "EOF while parsing a value at line 1 column 10"},
        SyntaxCase{"trailing comma", R"({"id":"a",})", "trailing comma at line 1 column 11"},
        SyntaxCase{"missing comma", R"({"id":"a" "x":1})",
                   "expected `,` or `}` at line 1 column 11"},
        SyntaxCase{"missing colon", R"({"id" "a"})", "expected `:` at line 1 column 7"},
        SyntaxCase{"unquoted key", R"({id:"a"})", "key must be a string at line 1 column 2"},
        SyntaxCase{"unclosed string", R"({"id":"a)",
                   "EOF while parsing a string at line 1 column 8"},
        SyntaxCase{"unknown escape", R"({"id":"a\q"})", "invalid escape at line 1 column 10"},
        SyntaxCase{"bad hex in escape", R"({"id":"\u12G4"})", "invalid escape at line 1 column 13"},
        SyntaxCase{"hex escape cut", R"({"id":"\u12)",
                   "EOF while parsing a string at line 1 column 11"},
        SyntaxCase{"surrogate followed by text", R"({"id":"\ud800x"})",
                   "unexpected end of hex escape at line 1 column 14"},
        SyntaxCase{"lone trailing surrogate", R"({"id":"\udc00"})",
                   "lone leading surrogate in hex escape at line 1 column 13"},
        SyntaxCase{"surrogate followed by a letter escape", R"({"id":"\ud800\u0041"})",
                   "lone leading surrogate in hex escape at line 1 column 19"},
        SyntaxCase{"surrogate pair", R"({"id":"\ud83d\ude00"})", "ok"},
        SyntaxCase{
            "raw tab in a string", "{\"id\":\"a\tb\"}",
            "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 9"},
        SyntaxCase{"invalid UTF 8 byte", "{\"id\":\"\xff\"}",
                   "invalid unicode code point at line 1 column 9"},
        SyntaxCase{"misspelt null", R"({"id":nul})", "expected ident at line 1 column 10"},
        SyntaxCase{"null cut", R"({"id":nu)", "EOF while parsing a value at line 1 column 8"},
        SyntaxCase{"lone minus", R"({"id":-})", "invalid number at line 1 column 8"},
        SyntaxCase{"leading zero", R"({"id":01})", "invalid number at line 1 column 8"},
        SyntaxCase{"point without digits", R"({"id":1.})", "invalid number at line 1 column 9"},
        SyntaxCase{"exponent without digits", R"({"id":1e+})",
                   "invalid number at line 1 column 10"},
        SyntaxCase{"number out of range", R"({"id":1e400})",
                   "number out of range at line 1 column 11"},
        SyntaxCase{"stray character", R"({"id":@})", "expected value at line 1 column 7"},
        SyntaxCase{"error on line two", "{\n  \"id\": 5\n}",
                   "invalid type: integer `5`, expected a string at line 2 column 9"},
        SyntaxCase{"duplicate id", R"({"id":"a","id":"a"})",
                   "duplicate field `id` at line 1 column 14"},
        SyntaxCase{"missing id", R"({"email":"a"})", "missing field `id` at line 1 column 13"},
        SyntaxCase{"null id", R"({"id":null})",
                   "invalid type: null, expected a string at line 1 column 10"},
        SyntaxCase{"number instead of object", R"(7)",
                   "invalid type: integer `7`, expected struct UserResponse at line 1 column 1"},
        SyntaxCase{"text instead of object", R"("x")",
                   "invalid type: string \"x\", expected struct UserResponse at line 1 column 3"},
        SyntaxCase{
            "array one short", R"(["a",null])",
            "invalid length 2, expected struct UserResponse with 3 elements at line 1 column 10"},
        SyntaxCase{"array one too long", R"(["a",null,null,1])",
                   "trailing characters at line 1 column 16"},
        SyntaxCase{"trailing comma after the last field", R"(["a",null,null,])",
                   "trailing comma at line 1 column 16"},
        SyntaxCase{"trailing comma inside the array", R"(["a",null,])",
                   "trailing comma at line 1 column 11"},
        SyntaxCase{"missing comma in array", R"(["a" null])",
                   "expected `,` or `]` at line 1 column 6"},
        SyntaxCase{"array cut", R"(["a",null,null)",
                   "EOF while parsing a list at line 1 column 14"}),
    hub::testing::case_name);

// Values of undeclared keys are skipped token by token; they must still be well formed.
INSTANTIATE_TEST_SUITE_P(
    SkippedValues, UserResponseSyntax,
    ::testing::Values(SyntaxCase{"nested value skipped",
                                 R"({"x":{"a":[1,{"b":null}],"c":"\u00e9"},"id":"a"})", "ok"},
                      SyntaxCase{"trailing comma in skipped array", R"({"x":[1,],"id":"a"})",
                                 "expected value at line 1 column 9"},
                      SyntaxCase{"trailing comma in skipped object", R"({"x":{"a":1,},"id":"a"})",
                                 "key must be a string at line 1 column 13"},
                      SyntaxCase{"missing comma in skipped array", R"({"x":[1 2],"id":"a"})",
                                 "expected `,` or `]` at line 1 column 9"},
                      SyntaxCase{"missing colon in skipped object", R"({"x":{"a" 1},"id":"a"})",
                                 "expected `:` at line 1 column 11"},
                      SyntaxCase{"skipped array cut after its bracket", R"({"x":[)",
                                 "EOF while parsing a list at line 1 column 6"},
                      SyntaxCase{"skipped array cut after a value", R"({"x":[1)",
                                 "EOF while parsing a list at line 1 column 7"},
                      SyntaxCase{"unknown escape in skipped string", R"({"x":"\x"})",
                                 "invalid escape at line 1 column 8"},
                      SyntaxCase{"lone minus in skipped number", R"({"x":-x})",
                                 "invalid number at line 1 column 7"},
                      SyntaxCase{"exponent without digits in skipped number",
                                 R"({"x":1.5e,"id":"a"})", "invalid number at line 1 column 10"}),
    hub::testing::case_name);

// The value tree allows 127 open levels. The 128th opening bracket is refused, and column 128 is
// the place of that bracket.
TEST(JsonNesting, ValueTreeAllowsAtMost127OpenLevels) {
    EXPECT_TRUE(parse_value(std::string(127, '[') + std::string(127, ']')));
    auto deep = parse_value(std::string(128, '[') + std::string(128, ']'));
    ASSERT_FALSE(deep);
    EXPECT_EQ(deep.error().text(), "recursion limit exceeded at line 1 column 128");
}

// Unlike the value tree's 127-level limit, a value under an undeclared key nests 100000 levels
// deep and the record still reads.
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
