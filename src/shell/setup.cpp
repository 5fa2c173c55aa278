#include "shell/setup.hpp"

#include <cstdio>
#include <cstdlib>

#include "base/log.hpp"
#include "runtime/run_blocking.hpp"
#include "runtime/timer.hpp"
#include "shell/setup_steps.hpp"

namespace hub::shell {

asio::awaitable<void> ui_start_watchdog(std::shared_ptr<UiAlive> alive, std::chrono::seconds delay,
                                        std::function<void()> looked) {
    co_await runtime::sleep_for(delay);
    alive->warn_if_silent(std::string(WATCHDOG_NOT_LOADED) + "\n" +
                          std::string(WATCHDOG_CHECK_POLICY));
    looked();
}

namespace {
// Blocking work (a file write, loading libraries), so it keeps off the main thread. A failure to
// record the locations is reported and start-up goes on; the commands wait for the outcome either
// way.
asio::awaitable<void> startup_work_task(SharedValues& shared, platform::AppServices& app,
                                        runtime::BlockingPool& blocking, SetupOptions options,
                                        std::shared_ptr<StartupDone> done) {
    auto recorded =
        co_await runtime::run_blocking(blocking, [&] { return options.record_locations(app); });
    if (!recorded)
        log_line("[hub] could not record the content locations: ", recorded.error().message);
    auto registered = co_await runtime::run_blocking(
        blocking, [&] { return setup_steps::register_api_state(shared, blocking); });
    if (!registered) options.on_fatal(registered.error());
    done->gate.open();
}
}  // namespace

void setup_app(SharedValues& shared, platform::AppServices& app, runtime::Runtime& runtime,
               const SetupOptions& options) {
    auto startup = std::make_shared<StartupDone>();
    shared.manage(startup);
    runtime.spawn(startup_work_task(shared, app, runtime.blocking_pool(), options, startup));
    setup_steps::register_transfer_engine(shared);
    auto alive = std::make_shared<UiAlive>();
    shared.manage(alive);
    if (options.start_watchdog)
        runtime.spawn(ui_start_watchdog(alive, options.watchdog_delay, options.watchdog_looked));
}

void exit_setup_failed(const HubError& error) {
    log_line("Failed to setup app: error encountered during setup hook: " + error.message);
    std::fflush(stdout);
    std::fflush(stderr);
    // The window and the runtime's threads are abandoned, as at the end of every run.
    std::_Exit(FATAL_EXIT);
}

}  // namespace hub::shell
