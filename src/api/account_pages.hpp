#pragma once
// Pages of the maker's account web site, opened in the user's browser.

#include <string>
#include <string_view>

#include "base/hub_error.hpp"
#include "hub/build_config.hpp"
#include "platform/app_services.hpp"

namespace hub::api {

// The maker's account site: an https origin with no trailing slash.
inline constexpr std::string_view ACCOUNT_SITE_URL = build::SITE_URL;

// The address of a page ("sign-up", "reset-password", "account"); anything else is refused.
[[nodiscard]] Result<std::string> account_page_address(std::string_view page);
[[nodiscard]] Status open_page(platform::AppServices& app, std::string_view page);

// Text in double quotes, with quote, backslash and control characters escaped, as error
// messages show a value the user passed.
std::string quoted_form(std::string_view text);

}  // namespace hub::api
