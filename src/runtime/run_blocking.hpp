#pragma once
// Hands one piece of blocking work to the blocking pool passed in and resumes the awaiting task
// with its result on the task's own executor. Work that throws, or that the pool drops without
// running, becomes an internal error instead of taking the process down.

#include <asio/async_result.hpp>
#include <asio/post.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>
#include <exception>
#include <optional>
#include <string>
#include <type_traits>

#include "base/hub_error.hpp"
#include "runtime/blocking_pool.hpp"

namespace hub::runtime {

inline constexpr std::string_view TASK_CANCELLED = "a background task was cancelled";

namespace detail {
template <class T>
struct IsResult : std::false_type {
    using Value = T;
};
template <class T>
struct IsResult<std::expected<T, HubError>> : std::true_type {
    using Value = T;
};

template <class F>
using RawResult = std::invoke_result_t<F&>;

template <class F>
using BlockingValue = typename IsResult<RawResult<F>>::Value;

// Completes the awaiting task exactly once, also when the pool drops the work unrun.
template <class Handler>
struct BlockingJob {
    Handler handler;
    bool* cancelled;
    bool done = false;

    BlockingJob(Handler h, bool* c) : handler(std::move(h)), cancelled(c) {}
    BlockingJob(BlockingJob&& other) noexcept
        : handler(std::move(other.handler)), cancelled(other.cancelled), done(other.done) {
        other.done = true;
    }
    ~BlockingJob() {
        if (done) return;
        *cancelled = true;
        complete();
    }
    void complete() {
        done = true;
        auto ex = asio::get_associated_executor(handler);
        asio::post(ex, std::move(handler));
    }
};
}  // namespace detail

// Whatever `work` refers to must outlive the await.
template <class F>
asio::awaitable<Result<detail::BlockingValue<F>>> run_blocking(BlockingPool& pool, F work) {
    using Raw = detail::RawResult<F>;
    using Value = detail::BlockingValue<F>;
    using Stored = std::conditional_t<std::is_void_v<Raw>, bool, Raw>;

    if (!pool.accepting()) co_return std::unexpected(internal_error(std::string(TASK_CANCELLED)));

    std::optional<Stored> out;
    std::string failure;
    bool cancelled = false;

    co_await asio::async_initiate<decltype(asio::use_awaitable), void()>(
        [&](auto handler) {
            using Job = detail::BlockingJob<decltype(handler)>;
            auto job = std::make_shared<Job>(std::move(handler), &cancelled);
            asio::post(pool.executor(), [job, &out, &failure, &work] {
                try {
                    if constexpr (std::is_void_v<Raw>) {
                        work();
                        out.emplace(true);
                    } else {
                        out.emplace(work());
                    }
                } catch (const std::exception& e) {
                    failure = e.what();
                } catch (...) {
                    failure = "unknown exception";
                }
                job->complete();
            });
        },
        asio::use_awaitable);

    if (cancelled) co_return std::unexpected(internal_error(std::string(TASK_CANCELLED)));
    if (!out) co_return std::unexpected(task_failed_error(failure));
    if constexpr (std::is_void_v<Raw>) {
        co_return Result<void>{};
    } else if constexpr (detail::IsResult<Raw>::value) {
        co_return std::move(*out);
    } else {
        co_return Result<Value>(std::move(*out));
    }
}

}  // namespace hub::runtime
