#pragma once
// One invocation of a command: its name, its argument payload, and the way back to the caller.
// Every command entry has one shape: read the parameters (Call::read, in the command's order;
// the first that cannot be read refuses the call with the framework's plain text), hand them to
// the subsystem's task, answer the task's result once as JSON.

#include <asio/awaitable.hpp>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>

#include "base/hub_error.hpp"
#include "platform/app_services.hpp"
#include "records/enums.hpp"
#include "records/json_value.hpp"
#include "runtime/blocking_pool.hpp"
#include "runtime/run_blocking.hpp"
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

// The argument payload: a JSON value (normally an object), or raw bytes. From the window the
// value arrives as text and is read by the command's task, never on the main thread.
struct Payload {
    records::JsonValue json;
    bool is_bytes = false;
    std::optional<std::string> unread;
};

// A payload whose argument object is still the text `args_json`.
Payload payload_from_json(std::string_view args_json);

// The kinds of parameter an entry can ask Call::read for, besides the argument types
// std::string, std::optional<std::string> (null or absent is nothing), bool, records::Theme and
// records::Location. Each converts to what a task takes, so read parameters go to the task as
// they are (std::apply).

// A shared value, by its parameter name.
template <class T>
struct Shared {
    std::shared_ptr<T> value;
    T& operator*() const { return *value; }
    T* operator->() const { return value.get(); }
    operator T&() const { return *value; }
};
// The application's services.
using App = std::reference_wrapper<platform::AppServices>;
// The blocking pool.
using Blocking = std::reference_wrapper<runtime::BlockingPool>;

namespace detail {
template <class T>
inline constexpr bool IS_RESULT = false;
template <class T>
inline constexpr bool IS_RESULT<std::expected<T, HubError>> = true;
}  // namespace detail

class Call {
  public:
    Call(std::string command, Payload payload, std::shared_ptr<Responder> responder,
         SharedValues& shared, platform::AppServices& app, runtime::BlockingPool& blocking)
        : command_(std::move(command)),
          payload_(std::move(payload)),
          responder_(std::move(responder)),
          shared_(shared),
          app_(app),
          blocking_(blocking) {}

    const std::string& command() const { return command_; }

    // Reads the payload's text into its value; refuses the call when it cannot be read.
    bool read_payload();

    // Reads the parameters named by `names`, in order: a Shared<T> by its parameter name, App and
    // Blocking from the call, any other type as the argument under that key. Nothing when one
    // could not be read, and the call is then refused.
    template <class... T, class... Name>
    std::optional<std::tuple<T...>> read(Name... names) {
        static_assert(sizeof...(T) == sizeof...(Name));
        std::tuple<std::optional<T>...> parts;
        bool ok = true;
        read_each<0>(parts, ok, names...);
        if (!ok) return std::nullopt;
        return std::apply([](auto&... p) { return std::tuple<T...>(std::move(*p)...); }, parts);
    }

    // Resolves with the result, or rejects with the error object.
    void answer(const Result<std::string>& result);
    // Answers a Status: null, or the error object.
    template <class T>
    void answer(const Result<T>& done) {
        static_assert(std::is_void_v<T>, "a value is answered with its writer");
        answer(done ? Result<std::string>("null") : std::unexpected(done.error()));
    }
    // Answers a task's value, of a Result or plain, as `write` puts it in JSON; an error as its
    // object.
    template <class Outcome, class Write>
    void answer(const Outcome& outcome, Write write) {
        if constexpr (detail::IS_RESULT<Outcome>)
            answer(outcome ? Result<std::string>(write(*outcome))
                           : std::unexpected(outcome.error()));
        else
            answer(Result<std::string>(write(outcome)));
    }

    // Runs task(parameters...) on the blocking pool and answers its result (see answer).
    // `parameters` is the entry's own, read by Call::read; it outlives the await.
    template <class Task, class Parameters, class... Write>
    asio::awaitable<void> answer_blocking(Task task, Parameters& parameters, Write... write) {
        auto work = [task, &parameters] { return std::apply(task, parameters); };
        auto result = co_await runtime::run_blocking(blocking_, work);
        answer(result, write...);
    }

    // Awaits the task's coroutine task(parameters...) and answers its result (see answer).
    template <class Task, class Parameters, class... Write>
    asio::awaitable<void> answer_awaited(Task task, Parameters& parameters, Write... write) {
        auto result = co_await std::apply(task, parameters);
        answer(result, write...);
    }

    // Rejects with a plain text.
    void refuse(std::string_view text);

  private:
    template <std::size_t I, class Parts, class First, class... Rest>
    void read_each(Parts& parts, bool& ok, First first, Rest... rest) {
        using T = typename std::tuple_element_t<I, Parts>::value_type;
        std::get<I>(parts) = read_one(std::string_view(first), static_cast<T*>(nullptr));
        if (!std::get<I>(parts)) {
            ok = false;
            return;
        }
        if constexpr (sizeof...(Rest) > 0) read_each<I + 1>(parts, ok, rest...);
    }
    template <std::size_t I, class Parts>
    void read_each(Parts&, bool&) {}

    template <class T>
    std::optional<Shared<T>> read_one(std::string_view name, Shared<T>*) {
        auto value = shared_.get<T>();
        if (!value) {
            refuse_unmanaged(name);
            return std::nullopt;
        }
        return Shared<T>{std::move(value)};
    }
    std::optional<App> read_one(std::string_view, App*) { return App(app_); }
    std::optional<Blocking> read_one(std::string_view, Blocking*) { return Blocking(blocking_); }
    std::optional<std::string> read_one(std::string_view key, std::string*);
    std::optional<std::optional<std::string>> read_one(std::string_view key,
                                                       std::optional<std::string>*);
    std::optional<bool> read_one(std::string_view key, bool*);
    std::optional<records::Theme> read_one(std::string_view key, records::Theme*);
    std::optional<records::Location> read_one(std::string_view key, records::Location*);

    template <class T, class Read>
    std::optional<T> read_argument(std::string_view key, Read read);
    void refuse_argument(std::string_view key, std::string_view detail);
    void refuse_unmanaged(std::string_view name);

    std::string command_;
    Payload payload_;
    std::shared_ptr<Responder> responder_;
    SharedValues& shared_;
    platform::AppServices& app_;
    runtime::BlockingPool& blocking_;
};

}  // namespace hub::shell
