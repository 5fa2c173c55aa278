#pragma once
// The one piece of JSON the layer writes itself: a string literal.

#include <string>
#include <string_view>

namespace hub::platform {

std::string json_quote(std::string_view text);

}  // namespace hub::platform
