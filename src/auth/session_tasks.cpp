#include "auth/session_tasks.hpp"

#include "auth/credential_store.hpp"
#include "auth/messages.hpp"
#include "auth/service_request.hpp"
#include "auth/token_request.hpp"
#include "base/log.hpp"
#include "base/try.hpp"
#include "base/white_space.hpp"
#include "records/json_writer.hpp"
#include "runtime/run_blocking.hpp"

namespace hub::auth {

namespace {

// Holds the new session and keeps its refresh token for the next run; the caller holds the lock.
asio::awaitable<records::Account> adopt_session(ApiState& state, Session session) {
    state.session = std::move(session);
    const records::Account account = account_of(*state.session);
    if (auto saved = co_await save_refresh_token(state.blocking, state.session->refresh_token);
        !saved)
        log_line(LOG_SIGN_IN_NOT_SAVED, saved.error().message);
    co_return account;
}

// Asks the service to end the session; its answer and any failure change nothing here.
asio::awaitable<void> log_out_at_service(const ApiState& state, std::string access_token) {
    http::HttpRequest request;
    request.method = http::HttpRequest::Method::Post;
    request.url = service_url(LOGOUT_PATH);
    request.headers = {api_key_header(), bearer_header(access_token)};
    (void)co_await send_on_pool(state, request);
}

}  // namespace

std::string password_grant_body(std::string_view email, std::string_view password) {
    std::string body;
    records::JsonWriter w(body);
    w.begin_object();
    w.key("email");
    w.string(trim_unicode_white_space(email));
    w.key("password");
    w.string(password);
    w.end_object();
    return body;
}

asio::awaitable<Result<records::Account>> sign_in(ApiState& state, std::string email,
                                                  std::string password) {
    auto guard = co_await state.session_lock.lock();
    auto requested =
        co_await request_token(state, "password", password_grant_body(email, password), false);
    Session session = HUB_CO_TRY(std::move(requested));
    co_return co_await adopt_session(state, std::move(session));
}

asio::awaitable<Status> sign_out(ApiState& state) {
    auto guard = co_await state.session_lock.lock();
    std::optional<Session> taken = std::exchange(state.session, std::nullopt);
    // The stored token goes while the lock is still held, so a sign-in or restore waiting for the
    // lock neither brings this session back nor has its own new token deleted.
    Status deleted = co_await delete_refresh_token(state.blocking);
    guard.release();
    if (taken) co_await log_out_at_service(state, std::move(taken->access_token));
    co_return deleted;
}

asio::awaitable<std::optional<records::Account>> current_account(ApiState& state) {
    auto guard = co_await state.session_lock.lock();
    if (!state.session) co_return std::nullopt;
    co_return account_of(*state.session);
}

asio::awaitable<Result<std::optional<records::Account>>> restore_session(ApiState& state) {
    auto guard = co_await state.session_lock.lock();
    if (state.session) co_return account_of(*state.session);

    auto read = co_await runtime::run_blocking(state.blocking,
                                               [] { return keychain_read_refresh_token(); });
    const std::optional<std::string> stored = HUB_CO_TRY(std::move(read));
    if (!stored) co_return std::nullopt;

    auto session =
        co_await request_token(state, "refresh_token", refresh_grant_body(*stored), true);
    if (!session) {
        if (session.error().kind != ErrorKind::SessionExpired)
            co_return std::unexpected(std::move(session).error());
        (void)co_await delete_refresh_token(state.blocking);
        co_return std::nullopt;
    }
    co_return co_await adopt_session(state, std::move(*session));
}

}  // namespace hub::auth
