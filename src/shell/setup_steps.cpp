#include "shell/setup_steps.hpp"

namespace hub::shell::setup_steps {

Status record_locations(platform::AppServices&) { return {}; }

Status register_api_state(SharedValues&) { return {}; }

}  // namespace hub::shell::setup_steps
