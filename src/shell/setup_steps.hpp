#pragma once
// The setup hook's calls into the subsystems. A subsystem that is part of the build fills in its
// step in setup_steps.cpp.

#include "base/hub_error.hpp"
#include "platform/app_services.hpp"
#include "shell/shared_values.hpp"

namespace hub::shell::setup_steps {

// Writes locations.json for the maker's plug-ins.
Status record_locations(platform::AppServices& app);
// Builds the account service's state and registers it as a shared value.
Status register_api_state(SharedValues& shared);
// Registers the engine that performs download transfers off the runtime's pools.
void register_transfer_engine(SharedValues& shared);

}  // namespace hub::shell::setup_steps
