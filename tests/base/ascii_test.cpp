// ASCII case folding: only A-Z change, whatever the locale and whatever the byte's sign.
#include "base/ascii.hpp"

#include <gtest/gtest.h>

#include <string>

namespace hub {
namespace {

struct LowerCase {
    std::string text;
    std::string lowered;
};

TEST(AsciiLower, ChangesOnlyTheCapitalLetters) {
    const LowerCase cases[] = {
        {"", ""},
        {"Payload", "payload"},
        {"AZ", "az"},
        // The neighbours of A and Z in the table stay.
        {"@[`{", "@[`{"},
        {"Charset=UTF-8", "charset=utf-8"},
        // UTF-8 sequences are bytes above 0x7F: none of them is a letter here.
        {"\xC3\x89t\xC3\xA9", "\xC3\x89t\xC3\xA9"},
        {"\xC4\xB0I", "\xC4\xB0i"},
        {std::string("A\0B", 3), std::string("a\0b", 3)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ascii_lower(c.text), c.lowered) << c.text;
        std::string by_char = c.text;
        for (char& ch : by_char) ch = ascii_lower(ch);
        EXPECT_EQ(by_char, c.lowered) << c.text;
    }
}

TEST(AsciiLower, EveryByteOutsideAToZIsKept) {
    for (int b = 0; b < 256; ++b) {
        const char c = static_cast<char>(b);
        const bool capital = b >= 'A' && b <= 'Z';
        EXPECT_EQ(ascii_lower(c), capital ? static_cast<char>(b + 32) : c) << b;
    }
}

}  // namespace
}  // namespace hub
