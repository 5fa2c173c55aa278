/*
 * Builds the updater's configuration from compiled build constants and the HTTP client settings
 * for its transfers, then passes both with the running version to Updater::build. obtain_updater
 * gets the feed endpoint, key and passive install mode from updater_config, so both entry points
 * agree on them.
 */
#include "update/updater_config.hpp"

#include <chrono>
#include <cstdlib>

#include "http/dev_service.hpp"
#include "hub/build_config.hpp"
#include "hub/updater_key.hpp"

namespace hub::update {

namespace {

// Set as the client's total timeout, so one whole update transfer may take up to thirty minutes.
constexpr auto UPDATE_TRANSFER_TIMEOUT = std::chrono::minutes(30);

// The build's key; development builds let tests replace it (empty: a build without a key).
std::string updater_pubkey() {
#if HUB_DEV_SERVICE_WIRING
    // A set but empty variable still replaces the compiled key, because only a null pointer falls
    // through.
    if (const char* key = std::getenv("HUB_DEV_UPDATER_PUBKEY")) return key;
#endif
    return std::string(build::UPDATER_PUBKEY);
}

}  // namespace

UpdaterConfig updater_config() {
    UpdaterConfig config;
    config.endpoints.push_back(std::string(build::BACKEND_BASE_URL) +
                               std::string(RELEASE_FEED_PATH));
    config.pubkey = updater_pubkey();
    config.install_mode = InstallMode::Passive;
    return config;
}

UpdaterResult<Updater> obtain_updater(std::string_view current_version) {
    http::HttpClientSettings client;
    client.user_agent = "ZORVA-Hub/" + std::string(current_version);
    client.total_timeout = UPDATE_TRANSFER_TIMEOUT;
    // If the development-service wiring of the client fails, its description becomes the updater
    // error and no updater is built.
    if (auto dev = http::add_dev_service(client); !dev)
        return updater_error(dev.error().description);
    return Updater::build(updater_config(), current_version, std::move(client));
}

}  // namespace hub::update
