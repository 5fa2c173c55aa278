// Unicode white space, as the sign-in trims it from an email address.

#include "base/white_space.hpp"

#include <gtest/gtest.h>

namespace hub {
namespace {

TEST(WhiteSpace, TrimsUnicodeWhiteSpaceAtBothEnds) {
    EXPECT_EQ(trim_unicode_white_space("\u2028\u2029\u0085x\u200Ay\u205F"), "x\u200Ay");
    // Not white space: zero-width space and a lone invalid byte stay.
    EXPECT_EQ(trim_unicode_white_space("\u200Bx\xFF"), "\u200Bx\xFF");
    EXPECT_EQ(trim_unicode_white_space(" \u00A0 "), "");
}

}  // namespace
}  // namespace hub
