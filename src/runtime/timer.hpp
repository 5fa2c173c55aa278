/*
 * Suspends the calling coroutine for a duration on a steady timer of its own executor, so its
 * thread runs other work meanwhile.
 */
#pragma once
// Waiting without holding a thread.

#include <asio/awaitable.hpp>
#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>
#include <chrono>

namespace hub::runtime {

inline asio::awaitable<void> sleep_for(std::chrono::steady_clock::duration duration) {
    asio::steady_timer timer(co_await asio::this_coro::executor, duration);
    co_await timer.async_wait(asio::use_awaitable);
}

}  // namespace hub::runtime
