#pragma once
// INVOKE_COMMANDS: every name the front end may invoke, each with its entry. An entry that is
// still empty belongs to a subsystem that is not part of this build, and its name is refused
// like any unknown name.

#include <asio/awaitable.hpp>
#include <span>
#include <string_view>

#include "shell/call.hpp"

namespace hub::shell {

using CommandEntry = asio::awaitable<void> (*)(Call&);

struct CommandRow {
    std::string_view name;
    CommandEntry entry;  // null: not available in this build
};

inline constexpr std::string_view UI_LOG = "ui_log";

// The table in the front end's order; ui_log is answered by the dispatcher itself.
std::span<const CommandRow> invoke_commands();

// The row whose name equals `name` byte for byte.
const CommandRow* find_command(std::string_view name);

}  // namespace hub::shell
