#include "shell/setup_steps.hpp"

#include "preferences/locations_file.hpp"

namespace hub::shell::setup_steps {

Status record_locations(platform::AppServices& app) { return preferences::record_locations(app); }

Status register_api_state(SharedValues&) { return {}; }

}  // namespace hub::shell::setup_steps
