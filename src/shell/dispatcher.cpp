#include "shell/dispatcher.hpp"

#include <cstdio>
#include <exception>

#include "shell/command_table.hpp"

namespace hub::shell {

namespace {
// Owns the call for the life of its task; an entry that throws answers as internal.
asio::awaitable<void> run_command(CommandEntry entry, std::unique_ptr<Call> call) {
    std::string failure;
    try {
        co_await entry(*call);
        co_return;
    } catch (const std::exception& e) {
        failure = e.what();
    } catch (...) {
        failure = "unknown exception";
    }
    call->answer(std::unexpected(internal_error("a command task failed: " + failure)));
}
}  // namespace

std::string Dispatcher::not_found_text(std::string_view command) {
    return "Command " + std::string(command) + " not found";
}

bool Dispatcher::dispatch_invoke(Invocation invocation) {
    const CommandRow* row = find_command(invocation.command);
    if (!row || (row->name != UI_LOG && !row->entry)) return false;
    auto call = std::make_unique<Call>(std::move(invocation.command), std::move(invocation.payload),
                                       std::move(invocation.responder), shared_, app_);
    if (row->name == UI_LOG) {
        ui_log(*call);
        return true;
    }
    runtime_.spawn(run_command(row->entry, std::move(call)));
    return true;
}

void Dispatcher::ui_log(Call& call) {
    auto alive = call.shared<UiAlive>("alive");
    if (!alive) return;
    auto level = call.text("level");
    if (!level) return;
    auto message = call.text("message");
    if (!message) return;
    alive->value.store(true, std::memory_order_relaxed);
    const std::string line = "[ui/" + *level + "] " + *message + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
    call.answer(std::string("null"));
}

Payload payload_from_json(std::string_view args_json) {
    Payload payload;
    if (auto value = records::parse_value(args_json)) payload.json = std::move(*value);
    return payload;
}

}  // namespace hub::shell
