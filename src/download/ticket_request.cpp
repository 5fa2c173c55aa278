/*
 * Sends the ticket request and turns the reply into a parsed ticket or a user-facing HubError. The
 * body is built by ticket_request_body and posted with the user's authorization. Replies outside
 * 200..299 go through download_error_message, which uses the server's reason to tell an unreleased
 * product from one the account cannot get.
 */
#include "api/authorized_request.hpp"
#include "base/try.hpp"
#include "download/ticket.hpp"
#include "records/json_writer.hpp"

namespace hub::download {

namespace {
constexpr std::string_view UNREADABLE_TICKET =
    "The download server sent a reply we could not read.";

bool is_success(long status) { return status >= 200 && status <= 299; }
}  // namespace

// Keys are written in ascending order (component, platform, product_slug,
// supports_factory_library), as the header promises, so equal inputs give the same body.
std::string ticket_request_body(std::string_view product_slug, bool factory) {
    std::string out;
    records::JsonWriter w(out);
    w.begin_object();
    if (factory) {
        w.key("component");
        w.string("factory_library");
    }
    w.key("platform");
    w.string("windows");
    w.key("product_slug");
    w.string(product_slug);
    // This depends on the slug, not on `factory`, so a plain request for the factory product also
    // declares support.
    if (product_slug == FACTORY_PRODUCT_SLUG) {
        w.key("supports_factory_library");
        w.boolean(true);
    }
    w.end_object();
    return out;
}

asio::awaitable<Result<records::Ticket>> request_download_ticket(auth::ApiState& auth,
                                                                 std::string product_slug,
                                                                 bool factory) {
    std::string body = ticket_request_body(product_slug, factory);
    auto sent = co_await api::authorized_post(auth, TICKET_PATH, std::move(body));
    // A transport or authorization failure returns here unchanged; only a reply that carries a
    // status reaches the checks below.
    const api::PostReply reply = HUB_CO_TRY(std::move(sent));
    if (!is_success(reply.status))
        co_return std::unexpected(
            download_error_message(static_cast<std::uint16_t>(reply.status), reply.body));
    auto ticket = records::parse_ticket(reply.body);
    if (!ticket) co_return std::unexpected(server_error(UNREADABLE_TICKET));
    co_return std::move(*ticket);
}

HubError download_error_message(std::uint16_t status, std::string_view body) {
    auto parsed = records::parse_download_error(body);
    // An unreadable body gives an empty DownloadError, so reason and error are absent and only the
    // status decides.
    const records::DownloadError error = parsed ? *parsed : records::DownloadError{};
    if (status == 401)
        return hub_error(ErrorKind::SessionExpired,
                         "Your session has ended. Please sign in again.");
    // A 404 is split by reason: "no_artifact" means nothing is released yet, and any other 404
    // means the account has no access.
    if (status == 404) {
        if (error.reason && *error.reason == "no_artifact")
            return hub_error(
                ErrorKind::NotYetReleased,
                "There is no download for this yet. You will get an email the moment there is.");
        return server_error(
            "That download is not available on this account. If this looks wrong, contact "
            "support.");
    }
    if (status == 429)
        return server_error("Too many downloads at once. Give it a moment and try again.");
    if (status >= 500 && status <= 599)
        return server_error("ZORVA Works is having trouble right now. Try again shortly.");
    // The fallback detail comes from the server's error text or the status, so a 403 with no error
    // field gives "Could not start the download (status 403)."
    const std::string detail = error.error ? *error.error : "status " + std::to_string(status);
    return server_error("Could not start the download (" + detail + ").");
}

}  // namespace hub::download
