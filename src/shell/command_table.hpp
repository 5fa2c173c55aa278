#pragma once
// Every name the front end may invoke, each with its entry; ui_log, answered on the main thread,
// is the dispatcher's own.

#include <asio/awaitable.hpp>
#include <span>
#include <string_view>

#include "shell/call.hpp"

namespace hub::shell {

using CommandEntry = asio::awaitable<void> (*)(Call&);

struct CommandRow {
    std::string_view name;
    CommandEntry entry;
};

// The table in the front end's order.
std::span<const CommandRow> invoke_commands();

// The row whose name equals `name` byte for byte.
const CommandRow* find_command(std::string_view name);

}  // namespace hub::shell
