#pragma once
// The updater as this build configures it: the release feed on the hosted service's public
// storage, the build's public key, the passive install mode, and the HTTPS settings of its
// transfers.

#include <string_view>

#include "update/updater.hpp"

namespace hub::update {

inline constexpr std::string_view RELEASE_FEED_PATH =
    "/storage/v1/object/public/hub-releases/latest.json";

UpdaterConfig updater_config();

// Obtains the updater for the running version.
[[nodiscard]] UpdaterResult<Updater> obtain_updater(std::string_view current_version);

}  // namespace hub::update
