#include "shell/command_table.hpp"

#include "shell/commands/commands.hpp"

namespace hub::shell {

const std::array<CommandRow, 22>& invoke_commands() {
    static constexpr std::array<CommandRow, 22> table{{
        {UI_LOG, nullptr},
        {"sign_in", commands::SIGN_IN},
        {"sign_out", commands::SIGN_OUT},
        {"current_account", commands::CURRENT_ACCOUNT},
        {"restore_session", commands::RESTORE_SESSION},
        {"list_products", commands::LIST_PRODUCTS},
        {"profile", commands::PROFILE},
        {"open_page", commands::OPEN_PAGE},
        {"get_settings", commands::GET_SETTINGS},
        {"set_theme", commands::SET_THEME},
        {"choose_location", commands::CHOOSE_LOCATION},
        {"restore_default_locations", commands::RESTORE_DEFAULT_LOCATIONS},
        {"reveal_location", commands::REVEAL_LOCATION},
        {"install_product", commands::INSTALL_PRODUCT},
        {"uninstall_product", commands::UNINSTALL_PRODUCT},
        {"install_state", commands::INSTALL_STATE},
        {"update_state", commands::UPDATE_STATE},
        {"download_product", commands::DOWNLOAD_PRODUCT},
        {"download_factory", commands::DOWNLOAD_FACTORY},
        {"reveal_staged", commands::REVEAL_STAGED},
        {"check_hub_update", commands::CHECK_HUB_UPDATE},
        {"install_hub_update", commands::INSTALL_HUB_UPDATE},
    }};
    return table;
}

const CommandRow* find_command(std::string_view name) {
    for (const auto& row : invoke_commands())
        if (row.name.size() == name.size() && row.name == name) return &row;
    return nullptr;
}

}  // namespace hub::shell
