/*
 * Sorts a command name into a route: names without "plugin:" are the program's own, three exact
 * plugin names are admitted, and every other plugin name is refused.
 */
#include "platform/webview/permission_gate.hpp"

namespace hub::platform {

CommandRoute route_command(std::string_view cmd) {
    if (!cmd.starts_with("plugin:")) return CommandRoute::Own;
    if (cmd == "plugin:app|version") return CommandRoute::AppVersion;
    if (cmd == "plugin:event|listen") return CommandRoute::EventListen;
    if (cmd == "plugin:event|unlisten") return CommandRoute::EventUnlisten;
    return CommandRoute::Refused;
}

std::string not_allowed_text(std::string_view cmd) {
    return "Command " + std::string(cmd) + " not allowed by ACL";
}

}  // namespace hub::platform
