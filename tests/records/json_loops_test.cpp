// The reader's one loop over array elements and object members: what each element or member
// sees, and the text and place of every framing fault, with the frame's nesting level handed back.
#include <gtest/gtest.h>

#include <string>

#include "records/json_reader.hpp"

namespace hub::records {
namespace {

struct LoopCase {
    const char* text;
    const char* outcome;  // the keys or numbers read, joined by ",", or the error text
};

std::string outcome_of(const ReadStatus& status, const std::string& seen) {
    return status ? seen : status.error().text();
}

// Reads the text as an array of numbers or an object of numbers, then nothing else.
std::string read_loop(const char* text) {
    JsonReader r(text);
    std::string seen;
    const auto note = [&seen](std::string_view item) {
        if (!seen.empty()) seen += ",";
        seen += item;
    };
    const auto number = [&]() -> ReadStatus {
        const Number n = HUB_TRY(r.parse_any_number());
        note(std::to_string(n.u));
        return {};
    };
    ReadStatus status = r.peek_ws() == '{' ? r.read_members([&](std::string_view key) {
        note(key);
        return number();
    })
                                           : r.read_elements(number);
    if (status) status = r.end();
    return outcome_of(status, seen);
}

TEST(JsonLoops, ReadEveryElementAndMemberAndPlaceEachFault) {
    const LoopCase cases[] = {
        {"[]", ""},
        {" [ 1 , 2 ] ", "1,2"},
        {"[1,]", "trailing comma at line 1 column 4"},
        {"[1 2]", "expected `,` or `]` at line 1 column 4"},
        {"[", "EOF while parsing a list at line 1 column 1"},
        {"[1,", "EOF while parsing a value at line 1 column 3"},
        {"[1,x]", "invalid number at line 1 column 4"},
        {"[1]]", "trailing characters at line 1 column 4"},
        {"{}", ""},
        {R"({"a":1,"b":2})", "a,1,b,2"},
        {R"({"a" 1})", "expected `:` at line 1 column 6"},
        {R"({"a":1,})", "trailing comma at line 1 column 8"},
        {R"({"a":1 "b":2})", "expected `,` or `}` at line 1 column 8"},
        {R"({1:2})", "key must be a string at line 1 column 2"},
        {R"({"a":1)", "EOF while parsing an object at line 1 column 6"},
        {R"({"a":x})", "invalid number at line 1 column 6"},
    };
    for (const auto& c : cases) EXPECT_EQ(read_loop(c.text), c.outcome) << c.text;
}

// Every frame hands its nesting level back, also when its body fails: many frames one after
// another never reach the nesting limit. A fault is placed at the frame's closing bracket, the
// last byte taken.
TEST(JsonLoops, GiveTheNestingLevelBackWhateverTheBodyDoes) {
    constexpr int FRAMES = 2 * JsonReader::NESTING_LEVELS;
    std::string text;
    for (int i = 0; i < FRAMES; ++i) text += "[]";
    for (const bool body_fails : {false, true}) {
        JsonReader r(text);
        ReadStatus last;
        for (int i = 0; i < FRAMES; ++i)
            last = r.read_framed(false, [&]() -> ReadStatus {
                if (body_fails) return std::unexpected(ReadError{"refused"});
                return {};
            });
        EXPECT_EQ(outcome_of(last, "ok"),
                  body_fails ? "refused at line 1 column " + std::to_string(2 * FRAMES) : "ok");
        EXPECT_TRUE(r.end());
    }
}

}  // namespace
}  // namespace hub::records
