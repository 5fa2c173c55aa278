/*
 * Thin setup steps that forward to the preferences, account and HTTP subsystems and register what
 * they build in the shared values.
 */
#include "shell/setup_steps.hpp"

#include "auth/api_state.hpp"
#include "base/try.hpp"
#include "http/transfer_engine.hpp"
#include "preferences/locations_file.hpp"

namespace hub::shell::setup_steps {

Status record_locations(platform::AppServices& app) { return preferences::record_locations(app); }

Status register_api_state(SharedValues& shared, runtime::BlockingPool& blocking) {
    // If building the client fails, HUB_TRY returns its error before manage runs, so no account
    // state is registered.
    shared.manage(std::make_shared<auth::ApiState>(HUB_TRY(auth::build_api_client()), blocking));
    return {};
}

void register_transfer_engine(SharedValues& shared) {
    shared.manage(std::make_shared<http::TransferEngine>());
}

}  // namespace hub::shell::setup_steps
