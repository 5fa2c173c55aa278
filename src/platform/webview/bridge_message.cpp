/*
 * Reads the page's IPC text in two stages: parse_ipc_message walks only as far as the command name
 * with a streaming JSON reader and keeps the args object as raw text, and the per-command parsers
 * later turn that text into typed arguments. The helpers build the refusal texts sent back to the
 * page, naming the key and the command at fault. Numeric ids are bounded by LARGEST_EXACT_ID so
 * that they pass through the page's numbers unchanged.
 */
#include "platform/webview/bridge_message.hpp"

#include "base/try.hpp"
#include "records/json_reader.hpp"
#include "records/json_value.hpp"

namespace hub::platform {

namespace {

constexpr std::string_view MALFORMED = "malformed ipc message";
constexpr std::string_view NO_NAME = "malformed ipc message: no command name";
// Above this an id no longer survives the page's numbers exactly.
constexpr std::uint64_t LARGEST_EXACT_ID = 9007199254740991ULL;

std::string malformed(const records::ReadError& e) {
    return std::string(MALFORMED) + ": " + e.text();
}

std::string invalid_args(std::string_view key, std::string_view command, std::string_view why) {
    return "invalid args `" + std::string(key) + "` for command `" + std::string(command) +
           "`: " + std::string(why);
}

// Gives, for example, "invalid args `event` for command `listen`: command listen missing required
// key event".
std::string missing_key(std::string_view key, std::string_view command) {
    return invalid_args(
        key, command,
        "command " + std::string(command) + " missing required key " + std::string(key));
}

// The whole args text must parse and be an object, so a number or an array is refused before any
// key is looked up.
std::expected<records::JsonValue, std::string> args_object(std::string_view args_json,
                                                           std::string_view command) {
    auto args = records::parse_value(args_json);
    if (!args) return std::unexpected(invalid_args("args", command, args.error().text()));
    if (!args->as_object())
        return std::unexpected(invalid_args("args", command, "expected an object"));
    return std::move(*args);
}

std::expected<std::string, std::string> string_key(const records::JsonValue& args,
                                                   std::string_view key, std::string_view command) {
    const auto* v = args.find(key);
    // An explicit null counts as a missing key.
    if (!v || v->is_null()) return std::unexpected(missing_key(key, command));
    const auto* s = v->as_string();
    if (!s) return std::unexpected(invalid_args(key, command, "expected a string"));
    if (s->empty())
        return std::unexpected(invalid_args(key, command, "expected a non-empty string"));
    return *s;
}

std::expected<std::uint64_t, std::string> id_key(const records::JsonValue& args,
                                                 std::string_view key, std::string_view command) {
    const auto* v = args.find(key);
    if (!v || v->is_null()) return std::unexpected(missing_key(key, command));
    const auto* n = v->as_number();
    // Only values the reader classes as unsigned integers pass; negative numbers, any other kind
    // of number and integers above LARGEST_EXACT_ID are refused alike.
    if (!n || n->kind != records::Number::Kind::Unsigned || n->u > LARGEST_EXACT_ID)
        return std::unexpected(invalid_args(key, command, "expected a non-negative integer"));
    return n->u;
}

}  // namespace

std::expected<IpcMessage, std::string> parse_ipc_message(std::string_view text) {
    records::JsonReader r(text);
    // The text must open with an object; peek_ws looks past leading whitespace.
    if (r.peek_ws() != '{') return std::unexpected(std::string(MALFORMED));
    r.eat();
    bool first = true;
    auto key = r.next_key(first);
    if (!key) return std::unexpected(malformed(key.error()));
    // "cmd" must be the object's first key: an empty object, or any other first key, is refused as
    // having no name.
    if (!*key || **key != "cmd") return std::unexpected(std::string(NO_NAME));
    if (auto colon = r.parse_object_colon(); !colon)
        return std::unexpected(malformed(colon.error()));
    // The name must be a string; eat consumes the opening quote before parse_str reads the rest of
    // it.
    if (r.peek_ws() != '"') return std::unexpected(std::string(NO_NAME));
    r.eat();
    auto name = r.parse_str();
    if (!name) return std::unexpected(malformed(name.error()));
    // Args default to "{}", so a message with only a name still reads as an empty object later.
    IpcMessage out{std::string(*name), "{}"};

    key = r.next_key(first);
    if (!key) return std::unexpected(malformed(key.error()));
    // No second key: eat takes what follows, and end() must succeed before the message is
    // accepted.
    if (!*key) {
        r.eat();
        if (auto end = r.end(); !end) return std::unexpected(malformed(end.error()));
        return out;
    }
    // Only "args" may follow "cmd"; no third key is ever looked for, since everything after args
    // is taken as text.
    if (**key != "args") return std::unexpected(std::string(MALFORMED) + ": unexpected key");
    if (auto colon = r.parse_object_colon(); !colon)
        return std::unexpected(malformed(colon.error()));
    if (r.peek_ws() != '{')
        return std::unexpected(invalid_args("args", out.cmd, "expected an object"));
    // The arguments run to the message's closing brace; whatever they hold is read later, and
    // anything after them other than that brace makes them unreadable there.
    const std::size_t start = r.offset();
    // For {"cmd":"x","args":{"a":1}} followed by a newline, last is the final '}', and the slice
    // from the args' opening brace up to it gives {"a":1}; last <= start leaves no room for the
    // outer brace.
    const std::size_t last = text.find_last_not_of(" \t\r\n");
    if (last == std::string_view::npos || last <= start || text[last] != '}')
        return std::unexpected(std::string(MALFORMED));
    out.args_json = std::string(text.substr(start, last - start));
    return out;
}

std::expected<ListenArgs, std::string> parse_listen_args(std::string_view args_json) {
    constexpr std::string_view COMMAND = "listen";
    // Each step returns its refusal at once, so event is checked before handler and only the first
    // fault is reported.
    const auto args = HUB_TRY(args_object(args_json, COMMAND));
    std::string event = HUB_TRY(string_key(args, "event", COMMAND));
    const auto handler = HUB_TRY(id_key(args, "handler", COMMAND));
    return ListenArgs{std::move(event), handler};
}

std::expected<UnlistenArgs, std::string> parse_unlisten_args(std::string_view args_json) {
    constexpr std::string_view COMMAND = "unlisten";
    const auto args = HUB_TRY(args_object(args_json, COMMAND));
    std::string event = HUB_TRY(string_key(args, "event", COMMAND));
    const auto id = HUB_TRY(id_key(args, "eventId", COMMAND));
    return UnlistenArgs{std::move(event), id};
}

// True only when the reader can skip one whole value and end() then accepts what is left.
bool is_json(std::string_view text) {
    records::JsonReader r(text);
    return r.ignore_value() && r.end();
}

}  // namespace hub::platform
