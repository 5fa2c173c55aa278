/*
 * Writes a HubUpdate as compact JSON text with every field present.
 */
#include "records/hub_update.hpp"

namespace hub::records {

std::string hub_update_response(const HubUpdate& update) { return to_json(update); }

}  // namespace hub::records
