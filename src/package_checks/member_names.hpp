#pragma once
// The rules every stored name of a package member must meet before anything is written for it;
// plug-in packages and content packages refuse a bad name with the same words.

#include <string>
#include <string_view>

#include "base/hub_error.hpp"

namespace hub::package_checks {

// `raw_name` is the name exactly as stored in the archive's central directory (a NUL inside it
// included). Returns the relative path ("/"-separated, without a folder entry's trailing "/").
[[nodiscard]] Result<std::string> check_package_member_name(std::string_view raw_name);

bool has_dot_component(std::string_view name);
bool has_reserved_component(std::string_view name);

// "That Windows download contains a path outside its plug-in bundle."
HubError outside_bundle_error();

}  // namespace hub::package_checks
