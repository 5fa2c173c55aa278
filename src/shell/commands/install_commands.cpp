// Entries of the install commands: their tasks run on the blocking pool.

#include "install/install_tasks.hpp"
#include "package_checks/package_checks.hpp"
#include "records/state_records.hpp"
#include "shell/commands/commands.hpp"

namespace hub::shell::commands {

namespace {
// An install task run with the system's package checks (tests hand their own to the task).
template <auto task>
constexpr auto with_system_checks =
    [](auto&&... args) { return task(args..., package_checks::system_package_checks()); };
}  // namespace

// The task receives app, slug, kind and sha256, then the system package checks, which
// with_system_checks appends last. It runs on the blocking pool, so the worker is free meanwhile.
asio::awaitable<void> install_product(Call& call) {
    auto args = call.read<App, std::string, std::string, std::string>("app", "productSlug",
                                                                      "productKind", "sha256");
    if (!args) co_return;
    // args lives in this coroutine frame across the await. answer_blocking needs this because its
    // work lambda holds a reference to args.
    co_await call.answer_blocking(with_system_checks<install::install_request_task>, *args,
                                  records::installed_response);
}

asio::awaitable<void> uninstall_product(Call& call) {
    auto args = call.read<App, std::string>("app", "productSlug");
    if (!args) co_return;
    // With no writer, the uninstall result is answered as it is.
    co_await call.answer_blocking(with_system_checks<install::uninstall_task>, *args);
}

asio::awaitable<void> install_state(Call& call) {
    auto args = call.read<App, std::string>("app", "productSlug");
    if (!args) co_return;
    co_await call.answer_blocking(with_system_checks<install::install_state_task>, *args,
                                  records::install_state_response);
}

asio::awaitable<void> update_state(Call& call) {
    // latestVersion may be absent or null; either reaches the task as an empty optional instead of
    // refusing the call.
    auto args = call.read<App, std::string, std::optional<std::string>>("app", "productSlug",
                                                                        "latestVersion");
    if (!args) co_return;
    co_await call.answer_blocking(with_system_checks<install::update_state_task>, *args,
                                  records::update_state_response);
}

}  // namespace hub::shell::commands
