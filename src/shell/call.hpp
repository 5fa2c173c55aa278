#pragma once
// One invocation of a command: its name, its argument payload, and the way back to the caller.
// A command entry reads its arguments through Call in the order of the command table; the first
// argument that cannot be read refuses the call with the framework's plain text.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/app_services.hpp"
#include "records/enums.hpp"
#include "records/json_value.hpp"
#include "base/hub_error.hpp"
#include "shell/shared_values.hpp"

namespace hub::shell {

// Answers one call at most once, from any thread.
class Responder {
public:
    virtual ~Responder() = default;
    // `json` is the command's result as compact JSON.
    virtual void resolve(std::string json) = 0;
    // `json_value` is a JSON value: an error object, or a string for a refusal.
    virtual void reject(std::string json_value) = 0;
};

// The argument payload: a JSON value (normally an object), or raw bytes.
struct Payload {
    records::JsonValue json;
    bool is_bytes = false;
};

class Call {
public:
    Call(std::string command, Payload payload, std::shared_ptr<Responder> responder,
         SharedValues& shared, platform::AppServices& app)
        : command_(std::move(command)),
          payload_(std::move(payload)),
          responder_(std::move(responder)),
          shared_(shared),
          app_(app) {}

    const std::string& command() const { return command_; }
    platform::AppServices& app() { return app_; }

    // Argument readers. Each refuses the call and gives nothing when the argument cannot be read.
    std::optional<std::string> text(std::string_view key);
    // A string, or nothing for null or an absent key: the outer optional is empty on refusal.
    std::optional<std::optional<std::string>> optional_text(std::string_view key);
    std::optional<bool> boolean(std::string_view key);
    std::optional<records::Theme> theme(std::string_view key);
    std::optional<records::Location> location(std::string_view key);

    // A shared value under its parameter name; refuses the call when it is not registered.
    template <class T>
    std::shared_ptr<T> shared(std::string_view name) {
        auto value = shared_.get<T>();
        if (!value) refuse_unmanaged(name);
        return value;
    }

    // Resolves with the result, or rejects with the error object.
    void answer(const Result<std::string>& result);
    // Rejects with a plain text.
    void refuse(std::string_view text);

private:
    const records::JsonValue* argument(std::string_view key);
    template <class T, class Read>
    std::optional<T> read_argument(std::string_view key, Read read);
    void refuse_argument(std::string_view key, std::string_view detail);
    void refuse_unmanaged(std::string_view name);

    std::string command_;
    Payload payload_;
    std::shared_ptr<Responder> responder_;
    SharedValues& shared_;
    platform::AppServices& app_;
};

}  // namespace hub::shell
