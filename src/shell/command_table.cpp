/*
 * Holds the one fixed table from command names to their entry coroutines and finds a row by a
 * linear scan. The table is constexpr, so its rows live for the whole program and a pointer
 * returned by find_command stays valid.
 */
#include "shell/command_table.hpp"

#include "shell/commands/commands.hpp"

namespace hub::shell {

namespace {

// Each command is named here once.
constexpr CommandRow TABLE[] = {
    {"sign_in", commands::sign_in},
    {"sign_out", commands::sign_out},
    {"current_account", commands::current_account},
    {"restore_session", commands::restore_session},
    {"list_products", commands::list_products},
    {"profile", commands::profile},
    {"open_page", commands::open_page},
    {"get_settings", commands::get_settings},
    {"set_theme", commands::set_theme},
    {"choose_location", commands::choose_location},
    {"restore_default_locations", commands::restore_default_locations},
    {"reveal_location", commands::reveal_location},
    {"install_product", commands::install_product},
    {"uninstall_product", commands::uninstall_product},
    {"install_state", commands::install_state},
    {"update_state", commands::update_state},
    {"download_product", commands::download_product},
    {"download_factory", commands::download_factory},
    {"reveal_staged", commands::reveal_staged},
    {"check_hub_update", commands::check_hub_update},
    {"install_hub_update", commands::install_hub_update},
};

}  // namespace

std::span<const CommandRow> invoke_commands() { return TABLE; }

const CommandRow* find_command(std::string_view name) {
    // A linear scan over the twenty-one rows. The length check skips most rows before comparing
    // bytes, and an unknown name returns null, which the dispatcher refuses.
    for (const auto& row : invoke_commands())
        if (row.name.size() == name.size() && row.name == name) return &row;
    return nullptr;
}

}  // namespace hub::shell
