/*
 * Checks which version texts parse_semver accepts and which it refuses. Accepted texts include a
 * leading v, pre-release and build parts. Refused texts include a missing or extra part, leading
 * zeros, empty pieces, a leading space and a number too large. It also checks that compare_semver
 * orders a chain of versions strictly in both directions, and ignores build metadata and the v
 * prefix.
 */
#include "update/semver.hpp"

#include <gtest/gtest.h>

namespace hub::update {
namespace {

TEST(SemVer, ReadsVersionsAndRefusesOtherText) {
    struct Case {
        const char* text;
        bool valid;
    };
    for (const Case& c :
         {Case{"0.1.11", true}, Case{"v2.0.0", true}, Case{"1.2.3-beta.2", true},
          Case{"1.2.3+build.7", true}, Case{"1.2.3-rc.1+b5", true}, Case{"1.2", false},
          Case{"1.2.3.4", false}, Case{"01.2.3", false}, Case{"1.2.3-01", false},
          Case{"1.2.x", false}, Case{"", false}, Case{"1.2.3-", false}, Case{"1..3", false},
          Case{" 1.2.3", false}, Case{"99999999999999999999.0.0", false}})
        EXPECT_EQ(parse_semver(c.text).has_value(), c.valid) << c.text;
}

TEST(SemVer, OrdersAsSemanticVersionsDo) {
    // Each version ranks strictly below the next one.
    const char* ascending[] = {
        "0.1.9",       "0.1.10",        "0.1.11-alpha",   "0.1.11-alpha.1", "0.1.11-alpha.beta",
        "0.1.11-beta", "0.1.11-beta.2", "0.1.11-beta.11", "0.1.11-rc.1",    "0.1.11",
        "0.2.0",       "1.0.0",         "10.0.0"};
    // Stopping at i + 1 pairs each version with the next. Comparing both ways catches a compare
    // that gives the same sign whatever the order.
    for (std::size_t i = 0; i + 1 < std::size(ascending); ++i) {
        const auto lower = parse_semver(ascending[i]);
        const auto higher = parse_semver(ascending[i + 1]);
        // ASSERT returns from the whole test, so a version that fails to parse ends it before
        // *lower or *higher is dereferenced.
        ASSERT_TRUE(lower && higher) << ascending[i];
        EXPECT_TRUE(compare_semver(*lower, *higher) < 0)
            << ascending[i] << " < " << ascending[i + 1];
        EXPECT_TRUE(compare_semver(*higher, *lower) > 0)
            << ascending[i + 1] << " > " << ascending[i];
    }
    EXPECT_TRUE(compare_semver(*parse_semver("0.1.11+build.9"), *parse_semver("v0.1.11")) == 0);
}

}  // namespace
}  // namespace hub::update
