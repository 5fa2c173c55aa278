/*
 * Builds and sends data-service requests for the signed-in user. Each request starts from
 * service_request carrying the API key header. send_authorized adds a bearer token and, only when
 * the reply status is 401, forces one refresh, replaces that header and sends once more.
 * authorized_get form-encodes its query into the URL and maps a non-2xx status to the data
 * service's error, while authorized_post sends a JSON body and hands back status and body as they
 * came.
 */
#include "api/authorized_request.hpp"

#include "api/data_errors.hpp"
#include "auth/service_request.hpp"
#include "auth/tokens.hpp"
#include "base/try.hpp"

namespace hub::api {

namespace {

constexpr long UNAUTHORIZED = 401;

// Letters, digits and * - . _ pass unescaped.
bool form_safe(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '*' ||
           c == '-' || c == '.' || c == '_';
}

// Works byte by byte: a space becomes '+' and any other byte becomes %XX in uppercase, so a
// multi-byte UTF-8 character becomes several escapes; e.g. "a b/é" gives "a+b%2F%C3%A9".
void append_form_encoded(std::string& out, std::string_view text) {
    static constexpr char HEX[] = "0123456789ABCDEF";
    for (unsigned char c : text) {
        if (form_safe(c)) {
            out.push_back(static_cast<char>(c));
        } else if (c == ' ') {
            out.push_back('+');
        } else {
            out.push_back('%');
            out.push_back(HEX[c >> 4]);
            out.push_back(HEX[c & 0x0F]);
        }
    }
}

// Sends `request` with a valid token; after a 401 refreshes once and sends it once more.
asio::awaitable<Result<http::HttpReply>> send_authorized(auth::ApiState& state,
                                                         http::HttpRequest request) {
    auto valid = co_await auth::valid_access_token(state);
    const std::string token = HUB_CO_TRY(std::move(valid));
    // The bearer header goes last, so the retry can replace it through back().
    request.headers.push_back(auth::bearer_header(token));
    auto reply = co_await auth::send_on_pool(state, request);
    // A failed send and any status other than 401 are returned as they are; only a 401 leads to a
    // refresh.
    if (!reply || reply->status != UNAUTHORIZED) co_return reply;

    auto renewed = co_await auth::force_refresh_access_token(state);
    const std::string renewed_token = HUB_CO_TRY(std::move(renewed));
    // Replacing rather than appending keeps a single bearer header on the resend.
    request.headers.back() = auth::bearer_header(renewed_token);
    // The second reply is returned whatever its status, even another 401.
    co_return co_await auth::send_on_pool(state, request);
}

http::HttpRequest service_request(http::HttpRequest::Method method, std::string url) {
    http::HttpRequest request;
    request.method = method;
    request.url = std::move(url);
    request.headers.push_back(auth::api_key_header());
    return request;
}

}  // namespace

std::string form_encode_query(const QueryPairs& query) {
    std::string out;
    for (const auto& [key, value] : query) {
        if (!out.empty()) out.push_back('&');
        append_form_encoded(out, key);
        out.push_back('=');
        append_form_encoded(out, value);
    }
    return out;
}

asio::awaitable<Result<std::string>> authorized_get(auth::ApiState& state, std::string_view path,
                                                    const QueryPairs& query) {
    std::string url = auth::service_url(path);
    // The "?" is added only when there are pairs, so an empty query leaves the URL bare.
    if (!query.empty()) url += "?" + form_encode_query(query);
    auto sent =
        co_await send_authorized(state, service_request(http::HttpRequest::Method::Get, url));
    http::HttpReply reply = HUB_CO_TRY(std::move(sent));
    if (reply.status >= 200 && reply.status <= 299) co_return std::move(reply.body);
    // The status is narrowed to 16 bits for data_error_message.
    co_return std::unexpected(
        data_error_message(static_cast<std::uint16_t>(reply.status), reply.body));
}

asio::awaitable<Result<PostReply>> authorized_post(auth::ApiState& state, std::string_view path,
                                                   std::string body_json) {
    auto request = service_request(http::HttpRequest::Method::Post, auth::service_url(path));
    request.headers.emplace_back("Content-Type", "application/json");
    request.body = std::move(body_json);
    auto sent = co_await send_authorized(state, std::move(request));
    http::HttpReply reply = HUB_CO_TRY(std::move(sent));
    // A non-2xx status is not an error here; callers inspect the status themselves.
    co_return PostReply{reply.status, std::move(reply.body)};
}

}  // namespace hub::api
