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
    auto slug = call.text("productSlug");
    if (!slug) co_return;
    auto kind = call.text("productKind");
    if (!kind) co_return;
    auto sha256 = call.text("sha256");
    if (!sha256) co_return;
    auto& app = call.app();
    auto work = [&app, &slug, &kind, &sha256] {
        return install::install_request_task(app, *slug, *kind, *sha256);
    };
    auto installed = co_await runtime::run_blocking(work);
    call.answer(written(installed, records::installed_response));
}

asio::awaitable<void> uninstall_product(Call& call) {
    auto slug = call.text("productSlug");
    if (!slug) co_return;
    auto& app = call.app();
    auto work = [&app, &slug] { return install::uninstall_task(app, *slug); };
    auto removed = co_await runtime::run_blocking(work);
    if (!removed) {
        call.answer(std::unexpected(removed.error()));
        co_return;
    }
    call.answer(std::string("null"));
}

asio::awaitable<void> install_state(Call& call) {
    auto slug = call.text("productSlug");
    if (!slug) co_return;
    auto& app = call.app();
    auto work = [&app, &slug] { return install::install_state_task(app, *slug); };
    auto state = co_await runtime::run_blocking(work);
    call.answer(written(state, records::install_state_response));
}

asio::awaitable<void> update_state(Call& call) {
    auto slug = call.text("productSlug");
    if (!slug) co_return;
    auto latest_read = call.read<std::optional<std::string>>("latestVersion");
    if (!latest_read) co_return;
    auto latest = std::get<0>(std::move(*latest_read));
    auto& app = call.app();
    auto work = [&app, &slug, &latest] { return install::update_state_task(app, *slug, latest); };
    auto state = co_await runtime::run_blocking(work);
    call.answer(written(state, records::update_state_response));
}

}  // namespace hub::shell::commands
