#pragma once
// The command entries, one file per subsystem, each named once in the command table. Every entry
// has the one shape: read the parameters, hand them to the subsystem's task, answer (call.hpp).

#include "shell/command_table.hpp"

namespace hub::shell::commands {

// Account session and data service.
asio::awaitable<void> sign_in(Call& call);
asio::awaitable<void> sign_out(Call& call);
asio::awaitable<void> current_account(Call& call);
asio::awaitable<void> restore_session(Call& call);
asio::awaitable<void> list_products(Call& call);
asio::awaitable<void> profile(Call& call);
asio::awaitable<void> open_page(Call& call);

// Preferences and folders.
asio::awaitable<void> get_settings(Call& call);
asio::awaitable<void> set_theme(Call& call);
asio::awaitable<void> choose_location(Call& call);
asio::awaitable<void> restore_default_locations(Call& call);
asio::awaitable<void> reveal_location(Call& call);

// Package checks and installation.
asio::awaitable<void> install_product(Call& call);
asio::awaitable<void> uninstall_product(Call& call);
asio::awaitable<void> install_state(Call& call);
asio::awaitable<void> update_state(Call& call);

// Downloads.
asio::awaitable<void> download_product(Call& call);
asio::awaitable<void> download_factory(Call& call);
asio::awaitable<void> reveal_staged(Call& call);

// Self-update.
asio::awaitable<void> check_hub_update(Call& call);
asio::awaitable<void> install_hub_update(Call& call);

}  // namespace hub::shell::commands
