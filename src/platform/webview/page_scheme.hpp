#pragma once
// Serves the embedded file table to the web view under its own URI scheme.

#include <webkit2/webkit2.h>

#include <string_view>

#include "platform/assets/asset_table.hpp"

namespace hub::platform {

inline constexpr std::string_view PAGE_SCHEME = "zorva";
inline constexpr std::string_view PAGE_ORIGIN = "zorva://localhost";

// Registers the scheme on `context` (before any view of it exists); `table` must outlive it.
void register_page_scheme(WebKitWebContext* context, const AssetTable& table);

}  // namespace hub::platform
