/*
 * Posts a grant to the service's token endpoint and turns the reply into a Session or a HubError.
 * request_token builds a JSON POST that carries the API key and sends it on the pool. A 2xx reply
 * is parsed into a session, and any other status goes to auth_error_message, which reads the error
 * body and chooses the sentence the user sees. refresh_grant_body builds the body for the refresh
 * grant.
 */
#include "auth/token_request.hpp"

#include "auth/messages.hpp"
#include "auth/service_request.hpp"
#include "base/ascii.hpp"
#include "base/try.hpp"
#include "http/http_client.hpp"
#include "records/json_writer.hpp"
#include "runtime/run_blocking.hpp"

namespace hub::auth {

namespace {

// These statuses mean the service refused the credentials or token itself, as opposed to being
// overloaded or failing.
bool refused_request(std::uint16_t status) {
    return status == 400 || status == 401 || status == 403 || status == 422;
}

}  // namespace

HubError auth_error_message(std::uint16_t status, std::string_view body, bool during_refresh) {
    auto parsed = records::parse_auth_error(body);
    // A body that does not parse counts as one with no fields, so the status alone decides the
    // message.
    const records::AuthErrorBody fields = parsed ? std::move(*parsed) : records::AuthErrorBody{};
    // error_code is preferred over error, and lowering lets "Email_Not_Confirmed" match as well.
    const std::string code = ascii_lower(fields.error_code ? *fields.error_code
                                         : fields.error    ? *fields.error
                                                           : "");

    // This is checked before the status, so an unconfirmed address gets its own message even on a
    // 400 that would otherwise read as wrong credentials.
    if (code.find("email_not_confirmed") != std::string::npos ||
        code.find("email not confirmed") != std::string::npos)
        return hub_error(ErrorKind::Credentials, CONFIRM_EMAIL);
    // For example, a 401 during refresh ends the session (SessionExpired), while the same 401 on
    // sign-in means Credentials.
    if (refused_request(status))
        return during_refresh ? hub_error(ErrorKind::SessionExpired, SESSION_ENDED)
                              : hub_error(ErrorKind::Credentials, WRONG_CREDENTIALS);
    if (status == 429) return server_error(TOO_MANY_ATTEMPTS);
    if (status >= 500 && status <= 599) return server_error(SERVICE_TROUBLE);
    // For any other status the service's own text is shown, trying error_description, then msg,
    // then message; a 404 with none of them gives "Unexpected response from the server (404)."
    if (fields.error_description) return server_error(*fields.error_description);
    if (fields.msg) return server_error(*fields.msg);
    if (fields.message) return server_error(*fields.message);
    return server_error("Unexpected response from the server (" + std::to_string(status) + ").");
}

std::string refresh_grant_body(std::string_view refresh_token) {
    std::string body;
    records::JsonWriter w(body);
    w.begin_object();
    w.key("refresh_token");
    w.string(refresh_token);
    w.end_object();
    return body;
}

asio::awaitable<Result<Session>> request_token(const ApiState& state, std::string_view grant,
                                               std::string body_json, bool during_refresh) {
    http::HttpRequest request;
    request.method = http::HttpRequest::Method::Post;
    // The grant follows "grant_type=" directly, so "refresh_token" selects the refresh grant.
    request.url = service_url(std::string(TOKEN_PATH) + std::string(grant));
    request.headers = {api_key_header(), {"Content-Type", "application/json"}};
    request.body = std::move(body_json);

    auto sent = co_await send_on_pool(state, request);
    // A transport failure is returned as it came, before any status is looked at.
    const http::HttpReply reply = HUB_CO_TRY(std::move(sent));
    if (reply.status >= 200 && reply.status <= 299) {
        auto token = records::parse_token_response(reply.body);
        // The access token goes into a header of every later request.
        if (!token || !http::fits_a_header(token->access_token))
            co_return std::unexpected(server_error(UNREADABLE_TOKEN_REPLY));
        co_return session_from_token_response(std::move(*token));
    }
    co_return std::unexpected(
        auth_error_message(static_cast<std::uint16_t>(reply.status), reply.body, during_refresh));
}

}  // namespace hub::auth
