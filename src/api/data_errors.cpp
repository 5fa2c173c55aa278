/*
 * Turns a refused reply from the data service into the HubError the user sees. Statuses 401, 403,
 * 429 and 5xx get fixed messages. Any other status shows the body's own message or hint, or,
 * failing both, the bare status.
 */
#include "api/data_errors.hpp"

#include <string>

#include "auth/messages.hpp"
#include "records/data_rows.hpp"

namespace hub::api {

HubError data_error_message(std::uint16_t status, std::string_view body) {
    auto parsed = records::parse_postgrest_error(body);
    // A body that does not parse counts as one with no fields, so only the status decides.
    const records::PostgrestError fields = parsed ? std::move(*parsed) : records::PostgrestError{};

    if (status == 401) {
        // A "42…" code is a permission refusal by the database, not an expired token.
        if (fields.code && fields.code->size() >= 2 && fields.code->starts_with("42"))
            return server_error(CANNOT_READ_THAT);
        // Any other 401, including one whose body has no code, is taken as an ended session.
        return hub_error(ErrorKind::SessionExpired, auth::SESSION_ENDED);
    }
    if (status == 403) return server_error(NOT_ALLOWED);
    if (status == 429) return server_error(TOO_MANY_REQUESTS);
    if (status >= 500 && status <= 599) return server_error(auth::SERVICE_TROUBLE);
    // Example: a 404 with no message but the hint "check the id" gives "Could not load your
    // products (check the id)."; with neither field it gives "(status 404)".
    const std::string detail = fields.message ? *fields.message
                               : fields.hint  ? *fields.hint
                                              : "status " + std::to_string(status);
    return server_error("Could not load your products (" + detail + ").");
}

}  // namespace hub::api
