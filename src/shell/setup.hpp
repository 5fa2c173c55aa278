#pragma once
// The setup hook and the start-up watchdog.

#include <chrono>
#include <functional>
#include <future>
#include <memory>

#include "base/hub_error.hpp"
#include "platform/app_services.hpp"
#include "runtime/runtime.hpp"
#include "shell/setup_steps.hpp"
#include "shell/shared_values.hpp"

namespace hub::shell {

inline constexpr int UI_WATCHDOG_DELAY_SECS = 6;
inline constexpr std::string_view WATCHDOG_NOT_LOADED =
    "[hub] The interface has not loaded after six seconds.";
inline constexpr std::string_view WATCHDOG_CHECK_POLICY =
    "[hub] The bundled interface failed to start — check the content-security policy in "
    "content_policy.cpp.";

struct SetupOptions {
    // The headless driver has no page to wait for.
    bool start_watchdog = true;
    std::chrono::seconds watchdog_delay{UI_WATCHDOG_DELAY_SECS};
    // The account service's state from setup_steps::build_api_state_ahead; when not valid, the
    // hook builds it.
    std::shared_future<setup_steps::ApiStateRegistration> api_state_ahead;
    // What writes locations.json (tests hold it back to see what waits for it).
    std::function<Status(platform::AppServices&)> record_locations = setup_steps::record_locations;
};

// Registers the shared values, starts the write of locations.json on the blocking pool (command
// tasks wait for it through StartupDone) and the watchdog.
[[nodiscard]] Status setup_app(SharedValues& shared, platform::AppServices& app,
                               runtime::Runtime& runtime, const SetupOptions& options = {});

// Warns once on standard error when the front end has not called ui_log in time.
asio::awaitable<void> ui_start_watchdog(std::shared_ptr<UiAlive> alive, std::chrono::seconds delay);

}  // namespace hub::shell
