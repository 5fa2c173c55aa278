#include "shell/setup.hpp"

#include "base/log.hpp"
#include "runtime/timer.hpp"
#include "shell/setup_steps.hpp"

namespace hub::shell {

asio::awaitable<void> ui_start_watchdog(std::shared_ptr<UiAlive> alive,
                                        std::chrono::seconds delay) {
    co_await runtime::sleep_for(delay);
    if (alive->value.load(std::memory_order_relaxed)) co_return;
    log_line(std::string(WATCHDOG_NOT_LOADED) + "\n" + std::string(WATCHDOG_CHECK_POLICY));
}

Status setup_app(SharedValues& shared, platform::AppServices& app, runtime::Runtime& runtime,
                 const SetupOptions& options) {
    if (auto recorded = setup_steps::record_locations(app); !recorded) {
        log_line("[hub] could not record the content locations: ", recorded.error().message);
    }
    if (auto built = setup_steps::register_api_state(shared); !built) return built;
    setup_steps::register_transfer_engine(shared);
    auto alive = std::make_shared<UiAlive>();
    shared.manage(alive);
    if (options.start_watchdog) runtime.spawn(ui_start_watchdog(alive, options.watchdog_delay));
    return {};
}

}  // namespace hub::shell
