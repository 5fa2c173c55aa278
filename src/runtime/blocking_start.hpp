#pragma once
// Blocking work started now and awaited later, so that the task can do something else in the
// meantime (hash one block while the pool writes it). The pool is passed in. Work that throws,
// or that the pool drops unrun, becomes an internal error, as with run_blocking.

#include <asio/post.hpp>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <variant>

#include "base/hub_error.hpp"
#include "runtime/blocking_pool.hpp"
#include "runtime/handoff.hpp"
#include "runtime/run_blocking.hpp"

namespace hub::runtime {

template <class T>
class StartedWork {
  public:
    // Either the work's value or why there is none.
    using Outcome = std::variant<T, HubError>;

    explicit StartedWork(std::shared_ptr<Handoff<Outcome>> done) : done_(std::move(done)) {}

    // Once.
    asio::awaitable<Result<T>> result() {
        Outcome outcome = co_await done_->pop();
        if (auto* error = std::get_if<HubError>(&outcome)) co_return std::unexpected(*error);
        co_return Result<T>(std::move(std::get<T>(outcome)));
    }

  private:
    std::shared_ptr<Handoff<Outcome>> done_;
};

namespace detail {
// Answers exactly once, also when the pool drops the job without running it.
template <class T, class F>
struct StartedJob {
    std::shared_ptr<Handoff<typename StartedWork<T>::Outcome>> done;
    F work;
    bool answered = false;

    StartedJob(std::shared_ptr<Handoff<typename StartedWork<T>::Outcome>> d, F w)
        : done(std::move(d)), work(std::move(w)) {}
    StartedJob(StartedJob&& other) noexcept
        : done(std::move(other.done)), work(std::move(other.work)), answered(other.answered) {
        other.answered = true;
    }
    ~StartedJob() {
        if (!answered) done->push(internal_error(std::string(TASK_CANCELLED)));
    }
    void operator()() {
        answered = true;
        try {
            done->push(work());
        } catch (const std::exception& e) {
            done->push(task_failed_error(e.what()));
        } catch (...) {
            done->push(task_failed_error("unknown exception"));
        }
    }
};
}  // namespace detail

// Starts `work` on `pool`; its value is awaited through the returned handle. Whatever `work`
// refers to must outlive that await.
template <class F>
StartedWork<std::invoke_result_t<F&>> start_blocking(BlockingPool& pool, F work) {
    using T = std::invoke_result_t<F&>;
    auto done = std::make_shared<Handoff<typename StartedWork<T>::Outcome>>();
    asio::post(pool.executor(), detail::StartedJob<T, F>(done, std::move(work)));
    return StartedWork<T>(std::move(done));
}

}  // namespace hub::runtime
