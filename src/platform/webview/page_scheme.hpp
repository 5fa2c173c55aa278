#pragma once
// Serves the embedded file table to the web view under its own URI scheme.

#include <webkit2/webkit2.h>

#include <string_view>

#include "platform/assets/asset_table.hpp"
#include "platform/webview/content_policy.hpp"

namespace hub::platform {

// Registers the scheme on `context` (before any view of it exists); `table` must outlive it.
void register_page_scheme(WebKitWebContext* context, const AssetTable& table);

}  // namespace hub::platform
