#pragma once
// The application's updater: reads the release feed, compares its version with the running one,
// and hands over to a newer release's installer once its minisign signature is proven. Its
// failures are its own descriptions; the commands decide what the user is told.
//
// check() and download_and_install() block: run them on the blocking pool.

#include <optional>
#include <string>
#include <vector>

#include "http/http_client.hpp"
#include "platform/app_services.hpp"
#include "update/minisign.hpp"
#include "update/release_feed.hpp"
#include "update/semver.hpp"
#include "update/updater_error.hpp"

namespace hub::update {

enum class InstallMode { Passive };

struct UpdaterConfig {
    std::vector<std::string> endpoints;
    std::string pubkey;  // Base64 text of a minisign public-key file
    InstallMode install_mode = InstallMode::Passive;
};

struct AvailableUpdate {
    std::string version;
    std::optional<std::string> notes;
    PlatformRelease release;
};

class Updater {
  public:
    // Fails on a configuration it cannot use: no endpoint, no or no usable public key, a running
    // version that is not a semantic version.
    [[nodiscard]] static UpdaterResult<Updater> build(UpdaterConfig config,
                                                      std::string_view current_version,
                                                      http::HttpClientSettings client);

    // Reads the feed afresh; an update only when the feed's version is newer than the running one.
    [[nodiscard]] UpdaterResult<std::optional<AvailableUpdate>> check() const;

    // Downloads the installer, proves its signature, starts it in the configured mode and ends
    // the process through `app` with exit code 0. Returns only on failure, with nothing started.
    [[nodiscard]] UpdaterResult<void> download_and_install(const AvailableUpdate& update,
                                                           platform::AppServices& app) const;

  private:
    Updater(UpdaterConfig config, MinisignPublicKey key, SemVer current,
            http::HttpClientSettings client)
        : config_(std::move(config)),
          key_(key),
          current_(std::move(current)),
          client_(std::move(client)) {}

    UpdaterConfig config_;
    MinisignPublicKey key_;
    SemVer current_;
    http::HttpClientSettings client_;
};

// The target this build's installers are published for in the feed.
inline constexpr std::string_view UPDATE_TARGET = "linux-x86_64";
// The installer's switch for the passive mode: progress shown, no questions, the application
// started again at the end.
inline constexpr std::string_view PASSIVE_SWITCH = "--passive";

}  // namespace hub::update
