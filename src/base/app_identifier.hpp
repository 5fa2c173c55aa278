#pragma once
// The application's identifier, which names its own folders and its single-instance guard.

#include <string_view>

namespace hub {

inline constexpr std::string_view APP_IDENTIFIER = "app.zorvaworks.hub";

}  // namespace hub
