#include "shell/setup_steps.hpp"

#include <system_error>

#include "auth/api_state.hpp"
#include "base/try.hpp"
#include "http/transfer_engine.hpp"
#include "preferences/locations_file.hpp"

namespace hub::shell::setup_steps {

Status record_locations(platform::AppServices& app) { return preferences::record_locations(app); }

namespace {
ApiStateRegistration built_api_state() {
    return [state = auth::build_api_state()](SharedValues& shared) -> Status {
        shared.manage(HUB_TRY(state));
        return {};
    };
}
}  // namespace

std::shared_future<ApiStateRegistration> build_api_state_ahead() {
    try {
        return std::async(std::launch::async, built_api_state).share();
    } catch (const std::system_error&) {
        // No thread to spare: the setup hook builds the state itself.
        return {};
    }
}

Status register_api_state(SharedValues& shared,
                          const std::shared_future<ApiStateRegistration>& ahead) {
    return (ahead.valid() ? ahead.get() : built_api_state())(shared);
}

void register_transfer_engine(SharedValues& shared) {
    shared.manage(std::make_shared<http::TransferEngine>());
}

}  // namespace hub::shell::setup_steps
