// The product-slug rule every entry point shares: 2 to 48 bytes of a-z, 0-9 and "_".
#include "base/product_slug.hpp"

#include <gtest/gtest.h>

#include <string>

namespace hub {
namespace {

// One row: a candidate slug and whether is_product_slug must accept it.
struct SlugCase {
    std::string slug;
    bool accepted;
};

// Length is probed on both sides: 2 and 48 bytes pass, 1 and 49 fail. Capitals, a hyphen, a space,
// a slash, a non-ASCII letter and an embedded NUL each fail, even at an allowed length.
TEST(ProductSlug, AcceptsOnlyTheSlugAlphabetWithinItsLength) {
    const SlugCase cases[] = {
        {"qorin_synth", true},
        {"a1", true},
        {"__", true},
        {std::string(48, 'z'), true},
        {"", false},
        {"a", false},
        {std::string(49, 'z'), false},
        {"Qorin", false},
        {"qorin-synth", false},
        {"qorin synth", false},
        {"../x", false},
        {"qorin/x", false},
        {"qor\xC3\xAFn", false},
        {std::string("ab\0", 3), false},
    };
    for (const auto& c : cases) EXPECT_EQ(is_product_slug(c.slug), c.accepted) << c.slug;
}

}  // namespace
}  // namespace hub
