#include "shell/setup_steps.hpp"

#include "auth/api_state.hpp"
#include "http/transfer_engine.hpp"
#include "preferences/locations_file.hpp"

namespace hub::shell::setup_steps {

Status record_locations(platform::AppServices& app) { return preferences::record_locations(app); }

Status register_api_state(SharedValues& shared) {
    auto state = auth::build_api_state();
    if (!state) return std::unexpected(std::move(state).error());
    shared.manage(std::move(*state));
    return {};
}

void register_transfer_engine(SharedValues& shared) {
    shared.manage(std::make_shared<http::TransferEngine>());
}

}  // namespace hub::shell::setup_steps
