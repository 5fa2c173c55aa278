#pragma once
// dispatch_invoke: the one door from the front end to the native side. It runs on the main
// thread and does no more there than find the command by its name: ui_log is answered at once,
// every other command starts as one task on the runtime, which reads the arguments.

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

    // Answers the call or starts its task; a name that is no command of this build is refused
    // with "Command {name} not found".
    void dispatch_invoke(Invocation invocation);

  private:
    std::unique_ptr<Call> make_call(Invocation invocation);
    void ui_log(Call& call);

    SharedValues& shared_;
    platform::AppServices& app_;
    runtime::Runtime& runtime_;
};

}  // namespace hub::shell
