/*
 * Turns a call's argument payload into typed parameters and answers the caller. read_payload
 * parses the pending text once into a JSON object. Each read_one overload then looks up its key
 * through read_argument. Any failure rejects the call through refuse_argument with a message
 * naming the key and command, so the caller of read gets nothing and stops. Results go out through
 * the responder: a value resolves, and an error rejects with its serialized object.
 */
#include "shell/call.hpp"

#include "base/json_quote.hpp"
#include "records/json_writer.hpp"
#include "records/preference_records.hpp"

namespace hub::shell {

Payload payload_from_json(std::string_view args_json) {
    Payload payload;
    payload.unread = std::string(args_json);
    return payload;
}

bool Call::read_payload() {
    // A payload with no pending text, such as one already parsed or a bytes payload, passes
    // unchanged, so repeated calls parse at most once.
    if (!payload_.unread) return true;
    auto value = records::parse_value(*payload_.unread);
    // The text is dropped before the checks, so a failed parse is not tried again by a later call.
    payload_.unread.reset();
    if (!value) {
        refuse_argument("args", value.error().text());
        return false;
    }
    if (!value->as_object()) {
        refuse_argument("args", "expected an object");
        return false;
    }
    payload_.json = std::move(*value);
    return true;
}

void Call::answer(const Result<std::string>& result) {
    if (result)
        responder_->resolve(*result);
    else
        responder_->reject(serialize_hub_error(result.error()));
}

void Call::refuse(std::string_view text) { responder_->reject(json_string(text)); }

void Call::refuse_argument(std::string_view key, std::string_view detail) {
    refuse("invalid args `" + std::string(key) + "` for command `" + command_ +
           "`: " + std::string(detail));
}

void Call::refuse_unmanaged(std::string_view name) {
    refuse("state not managed for field `" + std::string(name) + "` on command `" + command_ +
           "`. You must call `.manage()` before using this command");
}

template <class T, class Read>
std::optional<T> Call::read_argument(std::string_view key, Read read) {
    // A bytes payload has no keys, so every named argument is refused rather than looked up.
    if (payload_.is_bytes) {
        refuse_argument(key, "command " + command_ + " expected a value for key " +
                                 std::string(key) + " but the IPC call used a bytes payload");
        return std::nullopt;
    }
    const records::JsonValue* value = payload_.json.find(key);
    if (!value) {
        refuse_argument(key, "command " + command_ + " missing required key " + std::string(key));
        return std::nullopt;
    }
    auto read_value = read(*value);
    if (!read_value) {
        refuse_argument(key, read_value.error().text());
        return std::nullopt;
    }
    return std::move(*read_value);
}

std::optional<std::string> Call::read_one(std::string_view key, std::string*) {
    return read_argument<std::string>(key, records::string_from_value);
}

std::optional<bool> Call::read_one(std::string_view key, bool*) {
    return read_argument<bool>(key, records::bool_from_value);
}

std::optional<records::Theme> Call::read_one(std::string_view key, records::Theme*) {
    return read_argument<records::Theme>(key, records::theme_from_value);
}

std::optional<records::Location> Call::read_one(std::string_view key, records::Location*) {
    return read_argument<records::Location>(key, records::location_from_value);
}

std::optional<std::optional<std::string>> Call::read_one(std::string_view key,
                                                         std::optional<std::string>*) {
    // An absent or null key reads as an empty optional. Any other value must be a string and is
    // read and refused as for a plain string parameter. A bytes payload skips this check and is
    // refused there.
    if (!payload_.is_bytes) {
        const records::JsonValue* value = payload_.json.find(key);
        if (!value || value->is_null()) return std::optional<std::string>{};
    }
    auto text = read_one(key, static_cast<std::string*>(nullptr));
    if (!text) return std::nullopt;
    return std::optional<std::string>{std::move(*text)};
}

}  // namespace hub::shell
