#include "platform/webview/bridge_message.hpp"

#include <cmath>
#include <memory>

namespace hub::platform {

namespace {

struct GObjectUnref {
    void operator()(gpointer p) const { g_object_unref(p); }
};
using Value = std::unique_ptr<JSCValue, GObjectUnref>;

struct GFree {
    void operator()(gpointer p) const { g_free(p); }
};
using Text = std::unique_ptr<char, GFree>;

// Parses without leaving an exception pending on the context.
Value parse_json(JSCContext* ctx, std::string_view text) {
    std::string copy(text);
    Value v(jsc_value_new_from_json(ctx, copy.c_str()));
    if (jsc_context_get_exception(ctx)) {
        jsc_context_clear_exception(ctx);
        return nullptr;
    }
    return v;
}

Value property(JSCValue* object, const char* name) {
    if (!jsc_value_object_has_property(object, name)) return nullptr;
    return Value(jsc_value_object_get_property(object, name));
}

std::string invalid_args(std::string_view key, std::string_view command, std::string_view why) {
    return "invalid args `" + std::string(key) + "` for command `" + std::string(command) + "`: " + std::string(why);
}

bool is_plain_object(JSCValue* v) { return v && jsc_value_is_object(v) && !jsc_value_is_array(v); }

std::expected<Value, std::string> args_object(JSCContext* ctx, std::string_view args_json, std::string_view command) {
    auto args = parse_json(ctx, args_json);
    if (!is_plain_object(args.get())) return std::unexpected(invalid_args("args", command, "expected an object"));
    return args;
}

std::expected<std::string, std::string> string_key(JSCValue* args, const char* key, std::string_view command) {
    auto v = property(args, key);
    if (!v || jsc_value_is_undefined(v.get()) || jsc_value_is_null(v.get()))
        return std::unexpected(invalid_args(key, command, std::string("command ") + std::string(command) +
                                                              " missing required key " + key));
    if (!jsc_value_is_string(v.get())) return std::unexpected(invalid_args(key, command, "expected a string"));
    Text s(jsc_value_to_string(v.get()));
    if (!*s) return std::unexpected(invalid_args(key, command, "expected a non-empty string"));
    return std::string(s.get());
}

std::expected<std::uint64_t, std::string> id_key(JSCValue* args, const char* key, std::string_view command) {
    auto v = property(args, key);
    if (!v || jsc_value_is_undefined(v.get()) || jsc_value_is_null(v.get()))
        return std::unexpected(invalid_args(key, command, std::string("command ") + std::string(command) +
                                                              " missing required key " + key));
    double d = jsc_value_is_number(v.get()) ? jsc_value_to_double(v.get()) : -1;
    if (!(d >= 0 && d <= 9007199254740991.0 && std::floor(d) == d))
        return std::unexpected(invalid_args(key, command, "expected a non-negative integer"));
    return static_cast<std::uint64_t>(d);
}

}  // namespace

std::expected<IpcMessage, std::string> parse_ipc_message(JSCContext* ctx, std::string_view text) {
    auto message = parse_json(ctx, text);
    if (!is_plain_object(message.get())) return std::unexpected("malformed ipc message");
    auto cmd = property(message.get(), "cmd");
    if (!cmd || !jsc_value_is_string(cmd.get())) return std::unexpected("malformed ipc message: no command name");
    Text name(jsc_value_to_string(cmd.get()));
    IpcMessage out{name.get(), "{}"};
    auto args = property(message.get(), "args");
    if (args && !jsc_value_is_undefined(args.get())) {
        if (!is_plain_object(args.get()))
            return std::unexpected(invalid_args("args", out.cmd, "expected an object"));
        Text json(jsc_value_to_json(args.get(), 0));
        if (!json) return std::unexpected(invalid_args("args", out.cmd, "not representable as JSON"));
        out.args_json = json.get();
    }
    return out;
}

std::expected<ListenArgs, std::string> parse_listen_args(JSCContext* ctx, std::string_view args_json) {
    constexpr std::string_view COMMAND = "listen";
    auto args = args_object(ctx, args_json, COMMAND);
    if (!args) return std::unexpected(args.error());
    auto event = string_key(args->get(), "event", COMMAND);
    if (!event) return std::unexpected(event.error());
    auto handler = id_key(args->get(), "handler", COMMAND);
    if (!handler) return std::unexpected(handler.error());
    return ListenArgs{std::move(*event), *handler};
}

std::expected<UnlistenArgs, std::string> parse_unlisten_args(JSCContext* ctx, std::string_view args_json) {
    constexpr std::string_view COMMAND = "unlisten";
    auto args = args_object(ctx, args_json, COMMAND);
    if (!args) return std::unexpected(args.error());
    auto event = string_key(args->get(), "event", COMMAND);
    if (!event) return std::unexpected(event.error());
    auto id = id_key(args->get(), "eventId", COMMAND);
    if (!id) return std::unexpected(id.error());
    return UnlistenArgs{std::move(*event), *id};
}

bool is_json(JSCContext* ctx, std::string_view text) { return parse_json(ctx, text) != nullptr; }

}  // namespace hub::platform
