// Entries of the account commands.

#include "api/account_data.hpp"
#include "api/account_pages.hpp"
#include "auth/session_tasks.hpp"
#include "records/auth_records.hpp"
#include "records/data_rows.hpp"
#include "shell/commands/commands.hpp"

namespace hub::shell::commands {

// Reads the auth state, then email, then password, in that order. A missing state or argument has
// already refused the call, so the entry just returns. The awaited sign-in result is written as an
// account response.
asio::awaitable<void> sign_in(Call& call) {
    auto args =
        call.read<Shared<auth::ApiState>, std::string, std::string>("auth", "email", "password");
    if (!args) co_return;
    co_await call.answer_awaited(auth::sign_in, *args, records::account_response);
}

asio::awaitable<void> sign_out(Call& call) {
    auto args = call.read<Shared<auth::ApiState>>("auth");
    if (!args) co_return;
    // No writer is passed, so answer takes the task's result directly.
    co_await call.answer_awaited(auth::sign_out, *args);
}

asio::awaitable<void> current_account(Call& call) {
    auto args = call.read<Shared<auth::ApiState>>("auth");
    if (!args) co_return;
    // current_account and restore_session use the same reader and the same writer and differ only
    // in the awaited task.
    co_await call.answer_awaited(auth::current_account, *args, records::account_or_null_response);
}

asio::awaitable<void> restore_session(Call& call) {
    auto args = call.read<Shared<auth::ApiState>>("auth");
    if (!args) co_return;
    co_await call.answer_awaited(auth::restore_session, *args, records::account_or_null_response);
}

asio::awaitable<void> list_products(Call& call) {
    auto args = call.read<Shared<auth::ApiState>>("auth");
    if (!args) co_return;
    co_await call.answer_awaited(api::list_products, *args, records::products_response);
}

asio::awaitable<void> profile(Call& call) {
    auto args = call.read<Shared<auth::ApiState>>("auth");
    if (!args) co_return;
    co_await call.answer_awaited(api::profile, *args, records::profile_response);
}

asio::awaitable<void> open_page(Call& call) {
    auto args = call.read<App, std::string>("app", "page");
    if (!args) co_return;
    // open_page's task is not awaited: it runs on this worker thread inside the entry and is
    // answered directly, without answer_awaited.
    call.answer(std::apply(api::open_page, *args));
}

}  // namespace hub::shell::commands
