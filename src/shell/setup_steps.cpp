#include "shell/setup_steps.hpp"

#include "auth/api_state.hpp"
#include "base/try.hpp"
#include "http/transfer_engine.hpp"
#include "preferences/locations_file.hpp"
#include "runtime/ahead.hpp"

namespace hub::shell::setup_steps {

Status record_locations(platform::AppServices& app) { return preferences::record_locations(app); }

namespace {
ApiStateRegistration built_api_state() {
    return [client = auth::build_api_client()](SharedValues& shared,
                                               runtime::BlockingPool& blocking) -> Status {
        shared.manage(std::make_shared<auth::ApiState>(HUB_TRY(client), blocking));
        return {};
    };
}
}  // namespace

std::shared_future<ApiStateRegistration> build_api_state_ahead() {
    return runtime::start_ahead(built_api_state);
}

Status register_api_state(SharedValues& shared, runtime::BlockingPool& blocking,
                          const std::shared_future<ApiStateRegistration>& ahead) {
    return (ahead.valid() ? ahead.get() : built_api_state())(shared, blocking);
}

void register_transfer_engine(SharedValues& shared) {
    shared.manage(std::make_shared<http::TransferEngine>());
}

}  // namespace hub::shell::setup_steps
