// Entries of the account commands: read the arguments in table order, run the subsystem's
// work, answer once.

#include "api/account_data.hpp"
#include "api/account_pages.hpp"
#include "auth/session_commands.hpp"
#include "records/auth_records.hpp"
#include "records/data_rows.hpp"
#include "shell/commands/commands.hpp"

namespace hub::shell::commands {

namespace {

// The result written as the command's JSON, or the error as it is.
template <class T, class Write>
Result<std::string> written(const Result<T>& result, Write write) {
    if (!result) return std::unexpected(result.error());
    if constexpr (std::is_void_v<T>)
        return write();
    else
        return write(*result);
}

std::string null_json() { return "null"; }

}  // namespace

asio::awaitable<void> sign_in(Call& call) {
    auto state = call.shared<auth::ApiState>("auth");
    if (!state) co_return;
    auto email = call.text("email");
    if (!email) co_return;
    auto password = call.text("password");
    if (!password) co_return;
    auto account = co_await auth::sign_in(*state, std::move(*email), std::move(*password));
    call.answer(written(account, records::account_response));
}

asio::awaitable<void> sign_out(Call& call) {
    auto state = call.shared<auth::ApiState>("auth");
    if (!state) co_return;
    auto done = co_await auth::sign_out(*state);
    call.answer(written(done, null_json));
}

asio::awaitable<void> current_account(Call& call) {
    auto state = call.shared<auth::ApiState>("auth");
    if (!state) co_return;
    auto account = co_await auth::current_account(*state);
    call.answer(records::account_or_null_response(account));
}

asio::awaitable<void> restore_session(Call& call) {
    auto state = call.shared<auth::ApiState>("auth");
    if (!state) co_return;
    auto account = co_await auth::restore_session(*state);
    call.answer(written(account, records::account_or_null_response));
}

asio::awaitable<void> list_products(Call& call) {
    auto state = call.shared<auth::ApiState>("auth");
    if (!state) co_return;
    auto products = co_await api::list_products(*state);
    call.answer(written(products, records::products_response));
}

asio::awaitable<void> profile(Call& call) {
    auto state = call.shared<auth::ApiState>("auth");
    if (!state) co_return;
    auto row = co_await api::profile(*state);
    call.answer(written(row, records::profile_response));
}

asio::awaitable<void> open_page(Call& call) {
    auto page = call.text("page");
    if (!page) co_return;
    auto opened = api::open_page(call.app(), *page);
    call.answer(written(opened, null_json));
}

}  // namespace hub::shell::commands
