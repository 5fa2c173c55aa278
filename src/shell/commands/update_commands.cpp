// Entries of the self-update commands: no arguments beyond the application; run the updater's
// work, answer once (or never, when the process hands over to an installer).

#include "update/update_commands.hpp"

#include "records/hub_update.hpp"
#include "shell/commands/commands.hpp"

namespace hub::shell::commands {

asio::awaitable<void> check_hub_update(Call& call) {
    auto update = co_await update::check_hub_update(call.app());
    if (!update) {
        call.answer(std::unexpected(update.error()));
        co_return;
    }
    call.answer(records::hub_update_response(*update));
}

asio::awaitable<void> install_hub_update(Call& call) {
    auto installed = co_await update::install_hub_update(call.app());
    if (!installed) {
        call.answer(std::unexpected(installed.error()));
        co_return;
    }
    call.answer(std::string("null"));
}

}  // namespace hub::shell::commands
