#include "shell/setup.hpp"

#include "base/log.hpp"
#include "runtime/run_blocking.hpp"
#include "runtime/timer.hpp"
#include "shell/setup_steps.hpp"

namespace hub::shell {

asio::awaitable<void> ui_start_watchdog(std::shared_ptr<UiAlive> alive,
                                        std::chrono::seconds delay) {
    co_await runtime::sleep_for(delay);
    alive->warn_if_silent(std::string(WATCHDOG_NOT_LOADED) + "\n" +
                          std::string(WATCHDOG_CHECK_POLICY));
}

namespace {
// Writing the file is blocking work: it keeps off the main thread. A failure is reported and
// start-up goes on; the commands wait for the outcome either way.
asio::awaitable<void> record_locations_task(platform::AppServices& app,
                                            runtime::BlockingPool& blocking,
                                            std::function<Status(platform::AppServices&)> record,
                                            std::shared_ptr<StartupDone> done) {
    auto recorded = co_await runtime::run_blocking(blocking, [&] { return record(app); });
    if (!recorded)
        log_line("[hub] could not record the content locations: ", recorded.error().message);
    done->gate.open();
}
}  // namespace

Status setup_app(SharedValues& shared, platform::AppServices& app, runtime::Runtime& runtime,
                 const SetupOptions& options) {
    auto startup = std::make_shared<StartupDone>();
    shared.manage(startup);
    runtime.spawn(
        record_locations_task(app, runtime.blocking_pool(), options.record_locations, startup));
    if (auto built = setup_steps::register_api_state(shared, runtime.blocking_pool(),
                                                     options.api_state_ahead);
        !built)
        return built;
    setup_steps::register_transfer_engine(shared);
    auto alive = std::make_shared<UiAlive>();
    shared.manage(alive);
    if (options.start_watchdog) runtime.spawn(ui_start_watchdog(alive, options.watchdog_delay));
    return {};
}

}  // namespace hub::shell
