/*
 * Builds HubErrors and renders them in three forms: the message alone, a debug form and a JSON
 * object. Kind names come from one table indexed by the enum's value, so the table's order must
 * match ErrorKind's.
 */
#include "base/hub_error.hpp"

#include <array>

#include "base/json_quote.hpp"

namespace hub {

namespace {
struct KindNames {
    std::string_view wire;
    std::string_view variant;
};
// Indexed by the kind's numeric value, so entry i must describe the i-th enumerator, eight in all.
constexpr std::array<KindNames, 8> KIND_NAMES{{
    {"offline", "Offline"},
    {"credentials", "Credentials"},
    {"session_expired", "SessionExpired"},
    {"server", "Server"},
    {"keychain", "Keychain"},
    {"untrusted", "Untrusted"},
    {"not_yet_released", "NotYetReleased"},
    {"internal", "Internal"},
}};
}  // namespace

HubError hub_error(ErrorKind kind, std::string_view text) {
    return HubError{kind, std::string(text)};
}

HubError server_error(std::string_view text) { return hub_error(ErrorKind::Server, text); }

// Internal messages carry INTERNAL_PREFIX, e.g. "Something went wrong: could not create …".
HubError internal_error(std::string text) {
    return HubError{ErrorKind::Internal, std::string(INTERNAL_PREFIX) + std::move(text)};
}

std::string describe_error_code(const std::error_code& error) {
    // System and generic codes get their number appended; codes of other categories give the
    // library's message alone.
    if (error.category() == std::system_category() || error.category() == std::generic_category())
        return error.message() + " (os error " + std::to_string(error.value()) + ")";
    return error.message();
}

HubError internal_error(const std::error_code& error) {
    return internal_error(describe_error_code(error));
}

HubError internal_error(const std::system_error& error) { return internal_error(error.code()); }

std::string_view error_kind_name(ErrorKind kind) {
    // There is no bounds check here, so kind must be one of the eight enumerators.
    return KIND_NAMES[static_cast<std::size_t>(kind)].wire;
}

std::string_view error_kind_variant(ErrorKind kind) {
    return KIND_NAMES[static_cast<std::size_t>(kind)].variant;
}

std::string hub_error_display(const HubError& error) { return error.message; }

std::string hub_error_debug(const HubError& error) {
    std::string out = "HubError { kind: ";
    out += error_kind_variant(error.kind);
    out += ", message: ";
    // The message is quoted as a JSON string, so quotes and control characters in it stay
    // readable.
    append_json_string(out, error.message);
    out += " }";
    return out;
}

std::string serialize_error_kind(ErrorKind kind) {
    std::string out;
    append_json_string(out, error_kind_name(kind));
    return out;
}

std::string serialize_hub_error(const HubError& error) {
    std::string out = "{\"kind\":";
    append_json_string(out, error_kind_name(error.kind));
    out += ",\"message\":";
    append_json_string(out, error.message);
    out += '}';
    return out;
}

// The result is of kind Internal, so the text reads "Something went wrong: a background task
// failed: {what}".
HubError task_failed_error(std::string_view what) {
    return internal_error(std::string(TASK_FAILED) + std::string(what));
}

}  // namespace hub
