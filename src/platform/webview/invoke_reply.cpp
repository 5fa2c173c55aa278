/*
 * All copies of an InvokeReply share one State, whose atomic flag lets a single answer through;
 * that answer is posted to the main thread, where the sink runs.
 */
#include "platform/webview/invoke_reply.hpp"

#include <atomic>

#include "base/json_quote.hpp"
#include "platform/main_loop/main_thread.hpp"

namespace hub::platform {

struct InvokeReply::State {
    std::string command;
    Sink sink;
    std::atomic<bool> answered{false};

    bool answer(bool ok, std::string json) {
        // exchange lets only the first caller on any thread post; every later call returns false.
        if (answered.exchange(true)) return false;
        // The sink is moved into the posted task, so it runs at most once.
        post_to_main_thread([sink = std::move(sink), ok, json = std::move(json)]() mutable { sink(ok, std::move(json)); });
        return true;
    }

    // Runs when the last copy goes; an unanswered command "open" is rejected with "Command open
    // ended without an answer", an answered one is left alone.
    ~State() { answer(false, hub::json_string("Command " + command + " ended without an answer")); }
};

InvokeReply::InvokeReply(std::string command, Sink sink)
    : state_(std::make_shared<State>()) {
    state_->command = std::move(command);
    state_->sink = std::move(sink);
}

bool InvokeReply::resolve(std::string json_text) const {
    return state_ && state_->answer(true, std::move(json_text));
}

bool InvokeReply::reject(std::string json_value_text) const {
    return state_ && state_->answer(false, std::move(json_value_text));
}

const std::string& InvokeReply::command() const { return state_->command; }

}  // namespace hub::platform
