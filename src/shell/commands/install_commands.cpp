// Entries of the install commands: read the arguments in table order, run the task on the
// blocking pool, answer once.

#include "install/install_tasks.hpp"
#include "records/state_records.hpp"
#include "runtime/run_blocking.hpp"
#include "shell/commands/commands.hpp"

namespace hub::shell::commands {

namespace {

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

asio::awaitable<void> install_product(Call& call) {
    auto args =
        call.read<std::string, std::string, std::string>("productSlug", "productKind", "sha256");
    if (!args) co_return;
    auto& app = call.app();
    // The work refers to the arguments, which live in this frame until the task has answered.
    auto work = [&app, &args] {
        return install::install_request_task(app, std::get<0>(*args), std::get<1>(*args),
                                             std::get<2>(*args));
    };
    auto installed = co_await runtime::run_blocking(work);
    call.answer(written(installed, records::installed_response));
}

asio::awaitable<void> uninstall_product(Call& call) {
    auto args = call.read<std::string>("productSlug");
    if (!args) co_return;
    auto& app = call.app();
    auto work = [&app, &args] { return install::uninstall_task(app, std::get<0>(*args)); };
    auto removed = co_await runtime::run_blocking(work);
    call.answer(written(removed, null_json));
}

asio::awaitable<void> install_state(Call& call) {
    auto args = call.read<std::string>("productSlug");
    if (!args) co_return;
    auto& app = call.app();
    auto work = [&app, &args] { return install::install_state_task(app, std::get<0>(*args)); };
    auto state = co_await runtime::run_blocking(work);
    call.answer(written(state, records::install_state_response));
}

asio::awaitable<void> update_state(Call& call) {
    auto args = call.read<std::string, std::optional<std::string>>("productSlug", "latestVersion");
    if (!args) co_return;
    auto& app = call.app();
    auto work = [&app, &args] {
        return install::update_state_task(app, std::get<0>(*args), std::get<1>(*args));
    };
    auto state = co_await runtime::run_blocking(work);
    call.answer(written(state, records::update_state_response));
}

}  // namespace hub::shell::commands
