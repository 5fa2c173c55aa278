/*
 * Holds the update check's flag and its version strings, and declares the field table that reads
 * and writes them; when reading, the table lets unknown keys through.
 */
#pragma once
// The self-update check's result, as the front end sees it.

#include <optional>
#include <string>

#include "records/field_table.hpp"

namespace hub::records {

struct HubUpdate {
    bool available = false;
    std::string current_version;
    std::optional<std::string> new_version;
    std::optional<std::string> notes;
};

template <>
struct RecordTraits<HubUpdate> {
    static constexpr std::string_view name = "HubUpdate";
    static constexpr bool deny_unknown = false;
    // available and current_version must be present when read; new_version and notes may be
    // missing or null, and they are written as null when empty.
    static constexpr std::array fields{
        field<&HubUpdate::available>("available"),
        field<&HubUpdate::current_version>("current_version"),
        field<&HubUpdate::new_version>("new_version", FieldKind::Optional),
        field<&HubUpdate::notes>("notes", FieldKind::Optional),
    };
};

std::string hub_update_response(const HubUpdate& update);

}  // namespace hub::records
