/*
 * Routes each front-end invocation by name. ui_log is read and answered on the calling thread, and
 * an unknown name is rejected with a plain string. Any other command becomes a Call owned by a
 * run_command task on the worker pool. That task first waits on the startup gate when one is
 * managed, then parses the payload and runs the entry. Any thrown exception becomes an internal
 * error answer.
 */
#include "shell/dispatcher.hpp"

#include <exception>

#include "base/json_quote.hpp"
#include "base/log.hpp"
#include "shell/command_table.hpp"

namespace hub::shell {

namespace {
// The page's log line, answered on the main thread.
constexpr std::string_view UI_LOG = "ui_log";

// Owns the call for the life of its task; an entry that throws answers as internal. Runs once
// the start-up work is done.
asio::awaitable<void> run_command(CommandEntry entry, std::unique_ptr<Call> call,
                                  std::shared_ptr<StartupDone> startup) {
    // The startup value can be empty when none was managed, and then the command runs at once.
    if (startup) co_await startup->gate.passed();
    std::string failure;
    try {
        if (!call->read_payload()) co_return;
        co_await entry(*call);
        co_return;
    } catch (const std::exception& e) {
        failure = e.what();
    } catch (...) {
        failure = "unknown exception";
    }
    // Reached only after a throw, since every other path co_returns.
    call->answer(std::unexpected(internal_error("a command task failed: " + failure)));
}
}  // namespace

void Dispatcher::dispatch_invoke(Invocation invocation) {
    if (invocation.command == UI_LOG) {
        ui_log(*make_call(std::move(invocation)));
        return;
    }
    const CommandRow* row = find_command(invocation.command);
    if (!row) {
        invocation.responder->reject(json_string("Command " + invocation.command + " not found"));
        return;
    }
    runtime_.spawn(
        run_command(row->entry, make_call(std::move(invocation)), shared_.get<StartupDone>()));
}

std::unique_ptr<Call> Dispatcher::make_call(Invocation invocation) {
    return std::make_unique<Call>(std::move(invocation.command), std::move(invocation.payload),
                                  std::move(invocation.responder), shared_, app_,
                                  runtime_.blocking_pool());
}

void Dispatcher::ui_log(Call& call) {
    // ui_log parses its own payload because it does not go through run_command.
    if (!call.read_payload()) return;
    auto args = call.read<Shared<UiAlive>, std::string, std::string>("alive", "level", "message");
    if (!args) return;
    auto& [alive, level, message] = *args;
    alive->page_said("[ui/" + level + "] " + message);
    call.answer(Status{});
}

}  // namespace hub::shell
