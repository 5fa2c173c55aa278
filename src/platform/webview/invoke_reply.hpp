#pragma once
// The answer to one command the page invoked. Copies share one answer: the first resolve or
// reject wins and later ones do nothing. Usable from any thread; the answer reaches the page
// from the main thread. When the last copy goes away unanswered, the page receives a rejection
// instead of waiting for ever.

#include <functional>
#include <memory>
#include <string>

namespace hub::platform {

class InvokeReply {
  public:
    // Receives the answer on the main thread: ok with a JSON result, or not ok with the JSON
    // value of the rejection.
    using Sink = std::function<void(bool ok, std::string json)>;

    InvokeReply(std::string command, Sink sink);

    // `json_text` is the command's JSON result ("null" for none). False when already answered.
    bool resolve(std::string json_text) const;
    // `json_value_text` is the rejection as a JSON value: a {"kind","message"} object or a JSON
    // string. False when already answered.
    bool reject(std::string json_value_text) const;

    const std::string& command() const;

  private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace hub::platform
