#pragma once
// Download tickets: the request to the download function, the refusals it may answer, the
// tests every ticket passes before anything is fetched, and the one host a link may name.

#include <asio/awaitable.hpp>
#include <cstdint>
#include <string>
#include <string_view>

#include "auth/api_state.hpp"
#include "base/hub_error.hpp"
#include "package_checks/factory_names.hpp"
#include "records/download_records.hpp"

namespace hub::download {

using package_checks::FACTORY_CONTENT_SLUG;
using package_checks::FACTORY_PRODUCT_SLUG;
inline constexpr std::uint64_t MAX_PLUGIN_DOWNLOAD_BYTES = 1ULL << 30;
inline constexpr std::uint64_t MAX_FACTORY_DOWNLOAD_BYTES = 64ULL << 30;
inline constexpr std::string_view TICKET_PATH = "/functions/v1/download";

// The compact JSON body of a ticket request, keys in ascending order.
std::string ticket_request_body(std::string_view product_slug, bool factory);

// Asks the download function for a ticket; the ticket is not validated here.
asio::awaitable<Result<records::Ticket>> request_download_ticket(auth::ApiState& auth,
                                                                 std::string product_slug,
                                                                 bool factory);

// The command error for a refusal of the download function (status outside 200..299).
HubError download_error_message(std::uint16_t status, std::string_view body);

// Refuses a ticket with a malformed hash, a blank version, an impossible size or the wrong
// component. `expected_content_slug` matters only for a factory ticket.
[[nodiscard]] Status validate_download_ticket(const records::Ticket& ticket,
                                              std::string_view expected_content_slug, bool factory);

// Whether a ticket's link may be followed: https, no port, and both the host as written (after
// the last "@" of the authority) and the host libcurl will connect to are the service's own,
// with nothing normalised beyond letter case.
bool is_trusted_download_url(std::string_view url);

// The service's host: what follows "https://" in its origin, lower case.
std::string trusted_download_host();

}  // namespace hub::download
