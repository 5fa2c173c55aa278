/*
 * Builds the errors for content archives that fail their checks. Each is of kind Untrusted with a
 * fixed sentence, so every caller reports a given fault in the same words.
 */
#include "content_package/content_errors.hpp"

namespace hub::content_package {

HubError untrusted_error(std::string_view text) { return hub_error(ErrorKind::Untrusted, text); }

HubError damaged_zip_directory_error() { return untrusted_error("Damaged content ZIP directory."); }

HubError unsigned_member_error() { return untrusted_error("Unsigned content archive member."); }

HubError invalid_member_path_error() { return untrusted_error("Invalid member path."); }

HubError damaged_payload_error() { return untrusted_error("Damaged content payload."); }

HubError content_size_overflow_error() { return untrusted_error("Content size overflow."); }

}  // namespace hub::content_package
