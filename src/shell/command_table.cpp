#include "shell/command_table.hpp"

#include "shell/commands/commands.hpp"

namespace hub::shell {

namespace {

// Each command is named here once; a row without an entry belongs to a subsystem that is not
// part of this build yet.
constexpr CommandRow TABLE[] = {
    {UI_LOG, nullptr},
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
    {"install_product", nullptr},
    {"uninstall_product", nullptr},
    {"install_state", nullptr},
    {"update_state", nullptr},
    {"download_product", nullptr},
    {"download_factory", nullptr},
    {"reveal_staged", nullptr},
    {"check_hub_update", nullptr},
    {"install_hub_update", nullptr},
};

}  // namespace

std::span<const CommandRow> invoke_commands() { return TABLE; }

const CommandRow* find_command(std::string_view name) {
    for (const auto& row : invoke_commands())
        if (row.name.size() == name.size() && row.name == name) return &row;
    return nullptr;
}

}  // namespace hub::shell
