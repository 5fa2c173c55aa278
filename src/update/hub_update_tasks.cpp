/*
 * Runs the updater's blocking check and install on the blocking pool and turns its failures into
 * HubErrors, with the kind and message chosen by each command. Both tasks build a fresh Updater
 * for the running package version on every call, so nothing carries over from a check to an
 * install.
 */
#include "update/hub_update_tasks.hpp"

#include "base/try.hpp"
#include "runtime/run_blocking.hpp"
#include "update/updater_config.hpp"

namespace hub::update {

namespace {

// Puts `detail` in place of the first "{}" in `message`; for example "Could not reach the update
// service ({})." with "timeout" gives "Could not reach the update service (timeout).".
std::string fill(std::string_view message, std::string_view detail) {
    const auto at = message.find("{}");
    return std::string(message.substr(0, at)) + std::string(detail) +
           std::string(message.substr(at + 2));
}

HubError failure(ErrorKind kind, std::string_view message, const UpdaterError& error) {
    return hub_error(kind, fill(message, error.description));
}

// The build's updater, or the answer both commands give when there is none.
Result<Updater> usable_updater(const std::string& current) {
    auto updater = obtain_updater(current);
    // A build whose updater cannot be obtained gets the Server kind, not the Offline kind.
    if (!updater)
        return std::unexpected(failure(ErrorKind::Server, UNAVAILABLE_MESSAGE, updater.error()));
    return std::move(*updater);
}

}  // namespace

asio::awaitable<Result<records::HubUpdate>> check_hub_update(platform::AppServices& app,
                                                             runtime::BlockingPool& blocking) {
    const std::string current(app.package_version());
    // (Bound to a name first: g++ 12 mishandles temporaries inside a co_await expression.)
    auto work = [&current]() -> Result<std::optional<AvailableUpdate>> {
        Updater updater = HUB_TRY(usable_updater(current));
        auto update = updater.check();
        if (!update)
            return std::unexpected(
                failure(ErrorKind::Offline, CHECK_FAILED_MESSAGE, update.error()));
        return std::move(*update);
    };
    auto checked = co_await runtime::run_blocking(blocking, work);
    const std::optional<AvailableUpdate> found = HUB_CO_TRY(std::move(checked));
    records::HubUpdate answer;
    answer.current_version = current;
    // The new version and notes are filled in only when the feed offered a newer release.
    if (const auto& update = found) {
        answer.available = true;
        answer.new_version = update->version;
        answer.notes = update->notes;
    }
    co_return answer;
}

asio::awaitable<Status> install_hub_update(platform::AppServices& app,
                                           runtime::BlockingPool& blocking) {
    const std::string current(app.package_version());
    auto work = [&current, &app]() -> Status {
        Updater updater = HUB_TRY(usable_updater(current));
        auto update = updater.check();
        if (!update)
            return std::unexpected(
                failure(ErrorKind::Offline, UNREACHABLE_MESSAGE, update.error()));
        // With no newer release, the install succeeds without downloading anything.
        if (!*update) return {};
        // Progress is not reported: nothing reaches the page while the installer downloads.
        auto installed = updater.download_and_install(**update, app);
        // download_and_install returns only on failure, so reaching this line always means an
        // error.
        return std::unexpected(
            failure(ErrorKind::Server, INSTALL_FAILED_MESSAGE, installed.error()));
    };
    auto done = co_await runtime::run_blocking(blocking, work);
    co_return done;
}

}  // namespace hub::update
