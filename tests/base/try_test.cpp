// HUB_TRY and HUB_CO_TRY: the error passes on unchanged, the value is handed on, and a named
// result the macro is given keeps its value.
#include "base/try.hpp"

#include <gtest/gtest.h>

#include <coroutine>
#include <optional>
#include <string>

#include "base/hub_error.hpp"

namespace hub {
namespace {

// Its length, 100, is what every value row expects; the named-and-copied row reads it twice and
// expects 200.
const std::string LONG_TEXT(100, 'a');

Result<std::string> text_or_error(bool ok) {
    if (ok) return LONG_TEXT;
    return std::unexpected(server_error("refused"));
}

// HUB_TRY used inside an expression. On error the function returns that error at once; otherwise
// the call yields the string, and its size is returned.
Result<std::size_t> length_of_temporary(bool ok) { return HUB_TRY(text_or_error(ok)).size(); }

// The named result is still read after the macro has looked at it.
Result<std::size_t> length_after_checking_named(bool ok) {
    Result<std::string> named = text_or_error(ok);
    // The macro copies from the named result rather than moving it, so named-> still reads all 100
    // characters and the sum is 200.
    const std::string copy = HUB_TRY(named);
    return copy.size() + named->size();
}

Result<std::size_t> length_after_moving_named(bool ok) {
    Result<std::string> named = text_or_error(ok);
    // Moving the named result into the macro hands its string on; only `moved` is read afterwards.
    const std::string moved = HUB_TRY(std::move(named));
    return moved.size();
}

Status status_of(bool ok) {
    // The value is dropped; for a Status only the error path matters.
    HUB_TRY(text_or_error(ok));
    return {};
}

// The smallest coroutine that runs to its end at once and keeps what it returns.
template <class T>
struct Eager {
    struct promise_type {
        std::optional<T> value;
        Eager get_return_object() { return Eager{this}; }
        std::suspend_never initial_suspend() noexcept { return {}; }
        // Suspending at the end keeps the frame, and the stored value with it, alive after the
        // body finishes. result() reads it there, and ~Eager destroys the handle.
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_value(T v) { value = std::move(v); }
        // An exception in the body is rethrown to whoever called the coroutine.
        void unhandled_exception() { throw; }
    };
    explicit Eager(promise_type* p)
        : handle(std::coroutine_handle<promise_type>::from_promise(*p)) {}
    Eager(const Eager&) = delete;
    Eager& operator=(const Eager&) = delete;
    ~Eager() { handle.destroy(); }
    T result() const { return *handle.promise().value; }
    std::coroutine_handle<promise_type> handle;
};

struct Ready {
    bool ok;
    // Never suspends: co_await yields text_or_error's result at once, so the coroutine runs
    // straight through inside co_length.
    bool await_ready() const noexcept { return true; }
    void await_suspend(std::coroutine_handle<>) const noexcept {}
    Result<std::string> await_resume() const { return text_or_error(ok); }
};

Eager<Result<std::size_t>> co_length(bool ok) {
    auto awaited = co_await Ready{ok};
    // Inside a coroutine the macro has to co_return the error, since a coroutine body cannot use a
    // plain return.
    const std::string text = HUB_CO_TRY(std::move(awaited));
    co_return text.size();
}

struct TryCase {
    const char* name;
    Result<std::size_t> (*run)(bool);
    std::size_t length;
};

TEST(Try, HandsTheValueOnAndTheErrorBackUnchanged) {
    // The coroutine row wraps co_length in a capture-less lambda. Such a lambda converts to the
    // same plain function pointer as the other rows.
    const TryCase cases[] = {
        {"temporary", length_of_temporary, 100},
        {"named, copied", length_after_checking_named, 200},
        {"named, moved", length_after_moving_named, 100},
        {"coroutine", [](bool ok) { return co_length(ok).result(); }, 100},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.run(true), Result<std::size_t>(c.length)) << c.name;
        EXPECT_EQ(c.run(false), Result<std::size_t>(std::unexpected(server_error("refused"))))
            << c.name;
    }
    EXPECT_TRUE(status_of(true));
    EXPECT_EQ(status_of(false).error(), server_error("refused"));
}

}  // namespace
}  // namespace hub
