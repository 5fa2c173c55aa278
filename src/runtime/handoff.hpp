#pragma once
// Values handed from any thread to one waiting task: the producer never blocks, the task waits
// without holding a thread and resumes on its own executor.

#include <asio/async_result.hpp>
#include <asio/awaitable.hpp>
#include <asio/post.hpp>
#include <asio/use_awaitable.hpp>
#include <deque>
#include <functional>
#include <mutex>

namespace hub::runtime {

template <class T>
class Handoff {
  public:
    // Any thread.
    void push(T value) {
        std::move_only_function<void()> wake;
        {
            std::lock_guard lock(mutex_);
            values_.push_back(std::move(value));
            wake = std::exchange(waiter_, nullptr);
        }
        if (wake) wake();
    }

    // The next value in the order pushed. One task waits at a time.
    asio::awaitable<T> pop() {
        co_await ready();
        std::lock_guard lock(mutex_);
        T value = std::move(values_.front());
        values_.pop_front();
        co_return value;
    }

    // Every value waiting, at least one, in the order pushed: a task that fell behind catches
    // up in one go.
    asio::awaitable<std::deque<T>> pop_all() {
        co_await ready();
        std::lock_guard lock(mutex_);
        co_return std::exchange(values_, {});
    }

  private:
    // Resumes the task on its executor once a value waits.
    asio::awaitable<void> ready() {
        co_await asio::async_initiate<decltype(asio::use_awaitable), void()>(
            [this](auto handler) {
                std::unique_lock lock(mutex_);
                if (values_.empty()) {
                    waiter_ = [h = std::move(handler)]() mutable {
                        auto ex = asio::get_associated_executor(h);
                        asio::post(ex, std::move(h));
                    };
                    return;
                }
                lock.unlock();
                auto ex = asio::get_associated_executor(handler);
                asio::post(ex, std::move(handler));
            },
            asio::use_awaitable);
    }

    std::mutex mutex_;
    std::deque<T> values_;
    std::move_only_function<void()> waiter_;
};

}  // namespace hub::runtime
