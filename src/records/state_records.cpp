/*
 * Entry points for the state records. The signature verdict is parsed from a whole text, the
 * states are written with to_json, and Installed goes through its own writer.
 */
#include "records/state_records.hpp"

namespace hub::records {

ReadResult<WindowsSignature> parse_signature_verdict(std::string_view text) {
    return parse_whole<WindowsSignature>(text);
}

std::string install_state_response(const InstallState& state) { return to_json(state); }

std::string installed_response(const Installed& record) { return write_installed_json(record); }

std::string update_state_response(const ProductUpdateState& state) { return to_json(state); }

void install_status_name(InstallStatus status, std::string& out) {
    JsonWriter w(out);
    w.string(enum_name(status));
}

}  // namespace hub::records
