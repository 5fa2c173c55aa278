#pragma once
// dispatch_invoke: the one door from the front end to the native side. It runs on the main
// thread, answers ui_log itself and starts every other command as one task on the runtime.

#include <memory>
#include <string>

#include "platform/app_services.hpp"
#include "runtime/runtime.hpp"
#include "shell/call.hpp"
#include "shell/shared_values.hpp"

namespace hub::shell {

struct Invocation {
    std::string command;
    Payload payload;
    std::shared_ptr<Responder> responder;
};

class Dispatcher {
public:
    Dispatcher(SharedValues& shared, platform::AppServices& app, runtime::Runtime& runtime)
        : shared_(shared), app_(app), runtime_(runtime) {}

    // True when the call was answered or its task started; false (and the call unanswered)
    // when the name is not a command of this build.
    bool dispatch_invoke(Invocation invocation);

    // The refusal for a name that matches no command.
    static std::string not_found_text(std::string_view command);

private:
    void ui_log(Call& call);

    SharedValues& shared_;
    platform::AppServices& app_;
    runtime::Runtime& runtime_;
};

// Parses an argument text into a payload; malformed text gives an empty object.
Payload payload_from_json(std::string_view args_json);

}  // namespace hub::shell
