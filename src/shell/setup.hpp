#pragma once
// The setup hook and the start-up watchdog.

#include <chrono>
#include <functional>
#include <memory>

#include "base/hub_error.hpp"
#include "platform/app_services.hpp"
#include "runtime/runtime.hpp"
#include "shell/setup_steps.hpp"
#include "shell/shared_values.hpp"

namespace hub::shell {

// The exit code of a start-up that cannot go on.
inline constexpr int FATAL_EXIT = 101;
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
    // Told, on a worker thread, once the watchdog has looked, whatever it found: the development
    // build's test probe says so, so that a test knows the watchdog can say nothing more.
    std::function<void()> watchdog_looked = [] {};
    // What writes locations.json (tests hold it back to see what waits for it).
    std::function<Status(platform::AppServices&)> record_locations = setup_steps::record_locations;
    // Told, on a thread of the blocking pool, that the account service's client could not be
    // built; the application cannot go on without it. Commands that were waiting then run and
    // find no account state.
    std::function<void(const HubError&)> on_fatal = [](const HubError&) {};
};

// Registers the shared values and starts the watchdog. The start-up work that commands rely on
// runs on the blocking pool, so that the main thread never waits for it: the write of
// locations.json, then opening the HTTP stack and building the account service's state. Command
// tasks wait for both through StartupDone.
void setup_app(SharedValues& shared, platform::AppServices& app, runtime::Runtime& runtime,
               const SetupOptions& options = {});

// Ends the process as a failed setup hook does: the error on standard error, exit code 101. For
// SetupOptions::on_fatal; safe from any thread.
[[noreturn]] void exit_setup_failed(const HubError& error);

// Warns once on standard error when the front end has not called ui_log in time, then tells
// `looked`.
asio::awaitable<void> ui_start_watchdog(std::shared_ptr<UiAlive> alive, std::chrono::seconds delay,
                                        std::function<void()> looked);

}  // namespace hub::shell
