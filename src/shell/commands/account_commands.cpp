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
    auto args =
        call.read<Shared<auth::ApiState>, std::string, std::string>("auth", "email", "password");
    if (!args) co_return;
    // No structured bindings: g++ 12 mishandles them across a co_await.
    auto& state = *std::get<0>(*args);
    auto account =
        co_await auth::sign_in(state, std::move(std::get<1>(*args)), std::move(std::get<2>(*args)));
    call.answer(written(account, records::account_response));
}

asio::awaitable<void> sign_out(Call& call) {
    auto args = call.read<Shared<auth::ApiState>>("auth");
    if (!args) co_return;
    auto& state = *std::get<0>(*args);
    auto done = co_await auth::sign_out(state);
    call.answer(written(done, null_json));
}

asio::awaitable<void> current_account(Call& call) {
    auto args = call.read<Shared<auth::ApiState>>("auth");
    if (!args) co_return;
    auto& state = *std::get<0>(*args);
    auto account = co_await auth::current_account(state);
    call.answer(records::account_or_null_response(account));
}

asio::awaitable<void> restore_session(Call& call) {
    auto args = call.read<Shared<auth::ApiState>>("auth");
    if (!args) co_return;
    auto& state = *std::get<0>(*args);
    auto account = co_await auth::restore_session(state);
    call.answer(written(account, records::account_or_null_response));
}

asio::awaitable<void> list_products(Call& call) {
    auto args = call.read<Shared<auth::ApiState>>("auth");
    if (!args) co_return;
    auto& state = *std::get<0>(*args);
    auto products = co_await api::list_products(state);
    call.answer(written(products, records::products_response));
}

asio::awaitable<void> profile(Call& call) {
    auto args = call.read<Shared<auth::ApiState>>("auth");
    if (!args) co_return;
    auto& state = *std::get<0>(*args);
    auto row = co_await api::profile(state);
    call.answer(written(row, records::profile_response));
}

asio::awaitable<void> open_page(Call& call) {
    auto args = call.read<std::string>("page");
    if (!args) co_return;
    auto opened = api::open_page(call.app(), std::get<0>(*args));
    call.answer(written(opened, null_json));
}

}  // namespace hub::shell::commands
