#pragma once
// Which commands the page may invoke: the program's own go to its handler; of the framework's
// "plugin:" commands only the application version and event listen/unlisten are admitted.

#include <string>
#include <string_view>

namespace hub::platform {

enum class CommandRoute { Own, AppVersion, EventListen, EventUnlisten, Refused };

CommandRoute route_command(std::string_view cmd);

// The refusal the page receives for a command outside the grant.
std::string not_allowed_text(std::string_view cmd);

}  // namespace hub::platform
