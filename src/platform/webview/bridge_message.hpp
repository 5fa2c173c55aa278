#pragma once
// Reading what the page posts to the "ipc" channel: the JSON text {"cmd": name, "args": {...}},
// read with the program's own JSON reader so that a name is kept whole, byte for byte.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace hub::platform {

struct IpcMessage {
    std::string cmd;
    // The argument object as text, not yet read: the command's own task reads it, so that the
    // main thread never spends longer on a message than it takes to find the name.
    std::string args_json;
};

// The posted text; the error is the refusal text for the page.
[[nodiscard]] std::expected<IpcMessage, std::string> parse_ipc_message(std::string_view text);

struct ListenArgs {
    std::string event;
    std::uint64_t handler;
};

struct UnlistenArgs {
    std::string event;
    std::uint64_t event_id;
};

[[nodiscard]] std::expected<ListenArgs, std::string> parse_listen_args(std::string_view args_json);
[[nodiscard]] std::expected<UnlistenArgs, std::string> parse_unlisten_args(
    std::string_view args_json);

// Whether `text` reads as one JSON value.
bool is_json(std::string_view text);

}  // namespace hub::platform
