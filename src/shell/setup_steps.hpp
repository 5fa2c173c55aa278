#pragma once
// The setup hook's calls into the subsystems.

#include "base/hub_error.hpp"
#include "platform/app_services.hpp"
#include "runtime/blocking_pool.hpp"
#include "shell/shared_values.hpp"

namespace hub::shell::setup_steps {

// Writes locations.json for the maker's plug-ins.
[[nodiscard]] Status record_locations(platform::AppServices& app);

// Builds the account service's client (opening the HTTP stack) and registers the state around it
// in `shared`, or gives the error of building the client.
[[nodiscard]] Status register_api_state(SharedValues& shared, runtime::BlockingPool& blocking);
// Registers the engine that performs download transfers off the runtime's pools.
void register_transfer_engine(SharedValues& shared);

}  // namespace hub::shell::setup_steps
