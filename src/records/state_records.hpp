/*
 * Declares these records with field tables that give the shared record codec each record's name,
 * its keys in order, and which fields are marked Optional. In all three tables deny_unknown is
 * false, the same as for the preference records.
 */
#pragma once
// The signature verdict read from the signature check, and the install and update states that
// the front end reads.

#include <optional>
#include <string>
#include <vector>

#include "records/enums.hpp"
#include "records/field_table.hpp"
#include "records/install_records.hpp"

namespace hub::records {

struct WindowsSignature {
    bool valid = false;
    std::optional<std::string> subject;
    std::optional<std::string> thumbprint;
};

// The current record and the factory record are both Optional Installed values. system_wide_copies
// carries no kind, so it is handled like the plain fields, the same way as product_slug.
struct InstallState {
    std::string product_slug;
    std::optional<Installed> installed;
    std::vector<std::string> system_wide_copies;
    std::optional<Installed> factory;
};

struct ProductUpdateState {
    std::string product_slug;
    std::optional<std::string> installed_version;
    std::optional<std::string> latest_version;
    // Starts at Unknown, so a state whose status is never set reports Unknown.
    InstallStatus status = InstallStatus::Unknown;
};

template <>
struct RecordTraits<WindowsSignature> {
    static constexpr std::string_view name = "WindowsSignature";
    static constexpr bool deny_unknown = false;
    // valid has no kind, unlike subject and thumbprint, which are Optional.
    static constexpr std::array fields{
        field<&WindowsSignature::valid>("valid"),
        field<&WindowsSignature::subject>("subject", FieldKind::Optional),
        field<&WindowsSignature::thumbprint>("thumbprint", FieldKind::Optional),
    };
};

template <>
struct RecordTraits<InstallState> {
    static constexpr std::string_view name = "InstallState";
    static constexpr bool deny_unknown = false;
    static constexpr std::array fields{
        field<&InstallState::product_slug>("product_slug"),
        field<&InstallState::installed>("installed", FieldKind::Optional),
        field<&InstallState::system_wide_copies>("system_wide_copies"),
        field<&InstallState::factory>("factory", FieldKind::Optional),
    };
};

template <>
struct RecordTraits<ProductUpdateState> {
    static constexpr std::string_view name = "ProductUpdateState";
    static constexpr bool deny_unknown = false;
    static constexpr std::array fields{
        field<&ProductUpdateState::product_slug>("product_slug"),
        field<&ProductUpdateState::installed_version>("installed_version", FieldKind::Optional),
        field<&ProductUpdateState::latest_version>("latest_version", FieldKind::Optional),
        field<&ProductUpdateState::status>("status"),
    };
};

// Parsed with parse_whole, in the same way that settings are.
[[nodiscard]] ReadResult<WindowsSignature> parse_signature_verdict(std::string_view text);

std::string install_state_response(const InstallState& state);
// The result of install_product.
std::string installed_response(const Installed& record);
std::string update_state_response(const ProductUpdateState& state);
// Writes the status's enum name as one JSON string through a JsonWriter built on out.
void install_status_name(InstallStatus status, std::string& out);

}  // namespace hub::records
