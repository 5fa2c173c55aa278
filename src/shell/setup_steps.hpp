#pragma once
// The setup hook's calls into the subsystems.

#include <functional>
#include <future>

#include "base/hub_error.hpp"
#include "platform/app_services.hpp"
#include "runtime/blocking_pool.hpp"
#include "shell/shared_values.hpp"

namespace hub::shell::setup_steps {

// Writes locations.json for the maker's plug-ins.
[[nodiscard]] Status record_locations(platform::AppServices& app);

// Registers the account service's state in `shared`, or gives the error of building its client.
using ApiStateRegistration =
    std::function<Status(SharedValues& shared, runtime::BlockingPool& blocking)>;
// Builds the account service's client (opening the HTTP stack) on a thread of its own, started
// before the window so that none of it runs on the main thread.
std::shared_future<ApiStateRegistration> build_api_state_ahead();
// Registers the state around the client that `ahead` built, waiting for it when it is not done
// yet; an invalid `ahead` builds it here.
[[nodiscard]] Status register_api_state(SharedValues& shared, runtime::BlockingPool& blocking,
                                        const std::shared_future<ApiStateRegistration>& ahead);
// Registers the engine that performs download transfers off the runtime's pools.
void register_transfer_engine(SharedValues& shared);

}  // namespace hub::shell::setup_steps
