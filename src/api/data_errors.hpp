#pragma once
// What the user is told when the data service refuses a request.

#include <cstdint>
#include <string_view>

#include "base/hub_error.hpp"

namespace hub::api {

inline constexpr std::string_view CANNOT_READ_THAT =
    "Your account cannot read that. This is a problem on our side \u2014 please contact support.";
inline constexpr std::string_view NOT_ALLOWED =
    "Your account is not allowed to see that. If this looks wrong, contact support.";
inline constexpr std::string_view TOO_MANY_REQUESTS =
    "Too many requests. Give it a moment and try again.";

HubError data_error_message(std::uint16_t status, std::string_view body);

}  // namespace hub::api
