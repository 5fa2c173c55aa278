#pragma once
// At most one running instance per user and application id. The first launch holds a lock file
// and listens on a local socket beside it (under $XDG_RUNTIME_DIR, else a per-user temp folder);
// a later launch hands its arguments and working directory over that socket and ends. Needs no
// D-Bus session bus.

#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/platform_error.hpp"

namespace hub::platform {

struct SecondLaunch {
    std::vector<std::string> args;
    std::string working_directory;
};

// Runs on the main thread (the GTK main loop's), once for each later launch.
using SecondLaunchCallback = std::function<void(SecondLaunch)>;

// Held by the running instance for as long as it runs.
class InstanceGuard {
  public:
    struct Listener;
    explicit InstanceGuard(std::unique_ptr<Listener> listener);
    InstanceGuard(InstanceGuard&&) noexcept;
    InstanceGuard& operator=(InstanceGuard&&) noexcept;
    ~InstanceGuard();

  private:
    std::unique_ptr<Listener> listener_;
};

// Another instance runs and has taken the hand-over: this launch ends with exit code 0.
struct AlreadyRunning {};

using InstanceClaim = std::variant<InstanceGuard, AlreadyRunning>;

// `args` and the current working directory are what a later launch hands over.
[[nodiscard]] std::expected<InstanceClaim, PlatformError> acquire_single_instance(
    std::string_view id, std::vector<std::string> args, SecondLaunchCallback on_second_launch);

}  // namespace hub::platform
