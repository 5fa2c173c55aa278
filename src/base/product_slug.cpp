/*
 * Checks a product slug: 2 to 48 bytes of lower-case ASCII letters, digits and underscores, so
 * "ab_1" passes while "a" and "Ab" fail.
 */
#include "base/product_slug.hpp"

#include <algorithm>
#include <cstddef>

namespace hub {

namespace {
constexpr std::size_t MIN_SLUG_BYTES = 2;
constexpr std::size_t MAX_SLUG_BYTES = 48;
}  // namespace

bool is_product_slug(std::string_view slug) {
    return slug.size() >= MIN_SLUG_BYTES && slug.size() <= MAX_SLUG_BYTES &&
           std::ranges::all_of(slug, [](char c) {
               return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
           });
}

}  // namespace hub
