/*
 * Implements the Updater. build validates the configuration and parses the key and the running
 * version once. check fetches and reads the feed, and download_and_install fetches, verifies and
 * launches the installer. Both downloads go through one helper that passes a size cap and accepts
 * only 2xx statuses.
 */
#include "update/updater.hpp"

#include <chrono>
#include <utility>

#include "base/try.hpp"
#include "http/byte_fetch.hpp"
#include "platform/updater/installer_launch.hpp"

namespace hub::update {

namespace {

// These caps, 1 MiB for the feed and 512 MiB for the installer, are handed to the byte fetch.
constexpr std::size_t MAX_FEED_BYTES = 1024 * 1024;
// The feed is small: a check that hangs must not keep the front end's update link waiting for
// the installer download's much longer allowance.
constexpr std::chrono::milliseconds FEED_TIMEOUT = std::chrono::seconds(30);
constexpr std::size_t MAX_INSTALLER_BYTES = std::size_t{512} * 1024 * 1024;

bool success_status(long status) { return status >= 200 && status < 300; }

// A whole reply of a success status, or the updater's description of why not.
UpdaterResult<std::string> fetch(const http::HttpClientSettings& client, const std::string& url,
                                 std::size_t cap, std::string_view what) {
    auto fetched = http::fetch_bytes(client, url, cap);
    if (!fetched)
        return updater_error("could not download the " + std::string(what) + ": " +
                             fetched.error().description);
    if (!success_status(fetched->status))
        return updater_error("the " + std::string(what) + " was answered with status " +
                             std::to_string(fetched->status));
    return std::move(fetched->bytes);
}

std::vector<std::string> installer_arguments(InstallMode mode) {
    switch (mode) {
        case InstallMode::Passive:
            // Any value outside the switch falls through to no arguments.
            return {std::string(PASSIVE_SWITCH)};
    }
    return {};
}

}  // namespace

UpdaterResult<Updater> Updater::build(UpdaterConfig config, std::string_view current_version,
                                      http::HttpClientSettings client) {
    // The checks run in order, so a configuration missing both endpoints and key reports only the
    // missing endpoints.
    if (config.endpoints.empty()) return updater_error("no release feed is configured");
    if (config.pubkey.empty())
        return updater_error("this build has no public key for checking updates");
    const auto key = HUB_TRY(read_minisign_public_key(config.pubkey));
    auto current = parse_semver(current_version);
    if (!current)
        return updater_error("the running version `" + std::string(current_version) +
                             "` is not a semantic version");
    return Updater(std::move(config), key, std::move(*current), std::move(client));
}

UpdaterResult<std::optional<AvailableUpdate>> Updater::check() const {
    // One endpoint is configured; the last failure is the one reported should there be more.
    UpdaterError failure{"no release feed is configured"};
    http::HttpClientSettings feed_client = client_;
    // A zero timeout, or one longer than 30 seconds, becomes 30 seconds for the feed only; the
    // installer download keeps the client's own setting.
    if (feed_client.total_timeout.count() == 0 || feed_client.total_timeout > FEED_TIMEOUT)
        feed_client.total_timeout = FEED_TIMEOUT;
    for (const auto& endpoint : config_.endpoints) {
        auto text = fetch(feed_client, endpoint, MAX_FEED_BYTES, "release feed");
        if (!text) {
            // A failed download moves on to the next endpoint, but a feed that downloads and
            // cannot be read fails the check at once.
            failure = text.error();
            continue;
        }
        auto feed = HUB_TRY(read_release_feed(*text, UPDATE_TARGET));
        // A feed that is not newer means no update, even when it lacks this target's entry; only a
        // newer feed without one is an error.
        if (compare_semver(feed.version, current_) <= 0) return std::optional<AvailableUpdate>{};
        if (!feed.release)
            return updater_error("the release feed has no entry for " + std::string(UPDATE_TARGET));
        return std::optional<AvailableUpdate>{AvailableUpdate{
            std::move(feed.version_text), std::move(feed.notes), std::move(*feed.release)}};
    }
    return std::unexpected(failure);
}

UpdaterResult<void> Updater::download_and_install(const AvailableUpdate& update,
                                                  platform::AppServices& app) const {
    // The signature is read first: a feed entry without a usable one is refused before any
    // download.
    const auto signature = HUB_TRY(read_minisign_signature(update.release.signature));
    const auto installer =
        HUB_TRY(fetch(client_, update.release.url, MAX_INSTALLER_BYTES, "installer"));
    // The whole installer is held in memory and verified before anything is started.
    if (auto verified = verify_minisign(key_, signature, installer); !verified)
        return updater_error("the installer's signature is not valid: " +
                             verified.error().description);
    if (auto started = platform::start_installer_detached(
            installer, installer_arguments(config_.install_mode));
        !started)
        return updater_error(started.error().message);
    // end_process ends the process with exit code 0; std::unreachable tells the compiler that
    // control never comes back here.
    app.end_process(0);
    std::unreachable();
}

}  // namespace hub::update
