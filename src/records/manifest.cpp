/*
 * Reads a manifest through its traits' field tables.
 */
#include "records/manifest.hpp"

namespace hub::records {

ReadResult<Manifest> parse_manifest_json(std::string_view text) {
    return parse_whole<Manifest>(text);
}

}  // namespace hub::records
