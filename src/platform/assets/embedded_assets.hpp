#pragma once
// The file tables that the build embeds (see cmake/EmbedAssets.cmake).
// Link hub_assets for the front end of this build, hub_placeholder_assets for the stand-in page.

#include "platform/assets/asset_table.hpp"

namespace hub::platform::assets {

// The front end's build output, or the stand-in page when the build has no front end.
const AssetTable& embedded_assets();

// The small stand-in page kept beside this header.
const AssetTable& placeholder_assets();

}  // namespace hub::platform::assets
