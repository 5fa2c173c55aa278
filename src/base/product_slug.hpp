#pragma once
// The one rule for a product's slug, wherever one arrives from outside (a command argument, a
// signed manifest, a download ticket): 2 to 48 bytes of a-z, 0-9 and "_".

#include <string_view>

namespace hub {

bool is_product_slug(std::string_view slug);

}  // namespace hub
