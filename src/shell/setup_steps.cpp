#include "shell/setup_steps.hpp"

#include "auth/api_state.hpp"
#include "http/transfer_engine.hpp"
#include "preferences/locations_file.hpp"
#include "runtime/ahead.hpp"

namespace hub::shell::setup_steps {

Status record_locations(platform::AppServices& app) { return preferences::record_locations(app); }

namespace {
ApiStateRegistration built_api_state() {
    return [state = auth::build_api_state()](SharedValues& shared) -> Status {
        if (!state) return std::unexpected(state.error());
        shared.manage(*state);
        return {};
    };
}
}  // namespace

std::shared_future<ApiStateRegistration> build_api_state_ahead() {
    return runtime::start_ahead(built_api_state);
}

Status register_api_state(SharedValues& shared,
                          const std::shared_future<ApiStateRegistration>& ahead) {
    return (ahead.valid() ? ahead.get() : built_api_state())(shared);
}

void register_transfer_engine(SharedValues& shared) {
    shared.manage(std::make_shared<http::TransferEngine>());
}

}  // namespace hub::shell::setup_steps
