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
    return write(*result);
}

}  // namespace

asio::awaitable<void> install_product(Call& call) {
    auto args =
        call.read<std::string, std::string, std::string>("productSlug", "productKind", "sha256");
    if (!args) co_return;
    auto& app = call.app();
    // No structured bindings: g++ 12 mishandles them across a co_await.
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
    auto& slug = std::get<0>(*args);
    auto work = [&app, &slug] { return install::uninstall_task(app, slug); };
    auto removed = co_await runtime::run_blocking(work);
    if (!removed) {
        call.answer(std::unexpected(removed.error()));
        co_return;
    }
    call.answer(std::string("null"));
}

asio::awaitable<void> install_state(Call& call) {
    auto args = call.read<std::string>("productSlug");
    if (!args) co_return;
    auto& app = call.app();
    auto& slug = std::get<0>(*args);
    auto work = [&app, &slug] { return install::install_state_task(app, slug); };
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
