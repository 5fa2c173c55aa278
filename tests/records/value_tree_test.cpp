// The value tree that command arguments arrive as: members keep their first-seen order and a
// repeated key keeps its later value in the first one's place, however many keys came before;
// a long text, whose lists are counted before they are built, reads as the same text short.
#include <gtest/gtest.h>

#include <string>

#include "base/json_quote.hpp"
#include "case_names.hpp"
#include "records/json_value.hpp"

namespace hub::records {
namespace {

// The tree in one line, to compare two reads.
std::string written(const JsonValue& value) {
    struct Write {
        std::string operator()(std::monostate) const { return "null"; }
        std::string operator()(bool b) const { return b ? "true" : "false"; }
        std::string operator()(const Number& n) const { return describe_value(JsonValue{n}); }
        std::string operator()(const std::string& s) const { return json_string(s); }
        std::string operator()(const JsonArray& items) const {
            std::string out = "[";
            for (const JsonValue& item : items) out += written(item) + ",";
            return out + "]";
        }
        std::string operator()(const JsonObject& members) const {
            std::string out = "{";
            for (const auto& [key, value] : members)
                out += json_string(key) + ":" + written(value) + ",";
            return out + "}";
        }
    };
    return std::visit(Write{}, value.data);
}

// The outcome of a read: the tree, or the error with its place.
std::string outcome_of(const ReadResult<JsonValue>& read) {
    return read ? written(*read) : read.error().text();
}

struct RepeatCase : hub::testing::NamedCase {
    std::size_t keys;
};

class RepeatedKeys : public ::testing::TestWithParam<RepeatCase> {};

// Keys k0 to kN-1 with their numbers, k0 repeated after the fourth key, then k0 and kN-1 again.
TEST_P(RepeatedKeys, KeepTheFirstPlaceAndTheLastValue) {
    const std::size_t n = GetParam().keys;
    std::string text = "{";
    for (std::size_t i = 0; i < n; ++i) {
        text += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
        if (i == 3) text += R"("k0":"again early",)";
    }
    text += R"("k0":"again first","k)" + std::to_string(n - 1) + R"(":"again last"})";

    const auto value = parse_value(text);
    ASSERT_TRUE(value) << value.error().text();
    const JsonObject& members = *value->as_object();
    ASSERT_EQ(members.size(), n);
    for (std::size_t i = 0; i < n; ++i) {
        ASSERT_EQ(members[i].first, "k" + std::to_string(i));
        if (i == 0 || i == n - 1) continue;
        ASSERT_EQ(members[i].second.as_number()->u, i) << members[i].first;
    }
    EXPECT_EQ(*members.front().second.as_string(), "again first");
    EXPECT_EQ(*members.back().second.as_string(), "again last");
    EXPECT_EQ(value->find("k0"), &members.front().second);
}

INSTANTIATE_TEST_SUITE_P(Sizes, RepeatedKeys,
                         ::testing::Values(RepeatCase{"two keys", 2}, RepeatCase{"eight keys", 8},
                                           RepeatCase{"nine keys", 9},
                                           RepeatCase{"two hundred keys", 200},
                                           RepeatCase{"a thousand keys", 1000},
                                           RepeatCase{"a hundred thousand keys", 100000}),
                         hub::testing::case_name);

TEST(ValueTree, AnEscapedKeyKeepsItsTextWhileItsValueIsRead) {
    EXPECT_EQ(outcome_of(parse_value(R"({"a\u0062":"x\ny","c\"d":{"e\\f":"g\th"},"ab":"z\/"})")),
              R"({"ab":"z/","c\"d":{"e\\f":"g\th",},})");
}

// Pushed far beyond the length from which lists are counted before they are built, a text must
// read as it does short: the same tree, or the same error on the line as many further down.
TEST(ValueTree, ALongTextReadsAsTheSameTextShort) {
    const std::string deep = std::string(200, '[') + std::string(200, ']');
    const std::string texts[] = {
        R"({"a":[1,{"b":[],"c":{}},[2,[3,4]]],"d":{"a":1,"a":[5,6,7]},"e":[{},{"f":null}]})",
        R"([{"k":1,"k":2,"l":3},[],[[true,false]],{"m":{"n":{"o":"\u00e9\ud83d\ude00"}}}])",
        R"({"a":1,"b":2,"c":3,"d":4,"e":5,"f":6,"g":7,"h":8,"i":9,"a":10,"j":11,"i":12})",
        R"({"a":[1,2,3],"b":{"c":1,}})",
        R"({"a":[1,2,3],"b":{"c" 1}})",
        R"([1,2,{"a":1},[3,4)",
        R"({"a":"b\x"})",
        R"({"a":1}x)",
        deep,
        "",
    };
    const std::string lines(10000, '\n');
    for (const std::string& text : texts) {
        const auto short_read = parse_value(text);
        const auto long_read = parse_value(lines + text);
        ASSERT_EQ(short_read.has_value(), long_read.has_value()) << text;
        if (short_read) {
            EXPECT_EQ(written(*long_read), written(*short_read)) << text;
            continue;
        }
        EXPECT_EQ(long_read.error().message, short_read.error().message) << text;
        EXPECT_EQ(long_read.error().line, short_read.error().line + lines.size()) << text;
        EXPECT_EQ(long_read.error().column, short_read.error().column) << text;
    }
}

}  // namespace
}  // namespace hub::records
