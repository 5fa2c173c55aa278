#pragma once
// Reading what the page posts to the "ipc" channel, with JavaScriptCore as the JSON reader.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include <jsc/jsc.h>

namespace hub::platform {

struct IpcMessage {
    std::string cmd;
    std::string args_json;  // always an object
};

// The posted text {cmd, args}; the error is the refusal text for the page.
std::expected<IpcMessage, std::string> parse_ipc_message(JSCContext* ctx, std::string_view text);

struct ListenArgs {
    std::string event;
    std::uint64_t handler;
};

struct UnlistenArgs {
    std::string event;
    std::uint64_t event_id;
};

std::expected<ListenArgs, std::string> parse_listen_args(JSCContext* ctx, std::string_view args_json);
std::expected<UnlistenArgs, std::string> parse_unlisten_args(JSCContext* ctx, std::string_view args_json);

// Whether `text` reads as one JSON value.
bool is_json(JSCContext* ctx, std::string_view text);

}  // namespace hub::platform
