// Entries of the self-update commands (install_hub_update answers only on failure: on success
// the process hands over to the installer).

#include "records/hub_update.hpp"
#include "shell/commands/commands.hpp"
#include "update/hub_update_tasks.hpp"

namespace hub::shell::commands {

asio::awaitable<void> check_hub_update(Call& call) {
    auto args = call.read<App, Blocking>("app", "blocking");
    if (!args) co_return;
    co_await call.answer_awaited(update::check_hub_update, *args, records::hub_update_response);
}

asio::awaitable<void> install_hub_update(Call& call) {
    auto args = call.read<App, Blocking>("app", "blocking");
    if (!args) co_return;
    co_await call.answer_awaited(update::install_hub_update, *args);
}

}  // namespace hub::shell::commands
