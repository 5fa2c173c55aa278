#pragma once
// A mutex for tasks: a task waiting for it is suspended, not blocking a thread, and the lock is
// handed to waiters in the order they asked.

#include <asio/async_result.hpp>
#include <asio/awaitable.hpp>
#include <asio/post.hpp>
#include <asio/use_awaitable.hpp>
#include <deque>
#include <functional>
#include <mutex>

namespace hub::runtime {

class AsyncMutex {
  public:
    class Guard {
      public:
        explicit Guard(AsyncMutex* mutex) : mutex_(mutex) {}
        Guard(Guard&& other) noexcept : mutex_(std::exchange(other.mutex_, nullptr)) {}
        Guard& operator=(Guard&& other) noexcept {
            if (this != &other) {
                release();
                mutex_ = std::exchange(other.mutex_, nullptr);
            }
            return *this;
        }
        ~Guard() { release(); }
        // Gives the lock back before the guard ends.
        void release() {
            if (mutex_) std::exchange(mutex_, nullptr)->unlock();
        }

      private:
        AsyncMutex* mutex_;
    };

    asio::awaitable<Guard> lock() {
        co_await asio::async_initiate<decltype(asio::use_awaitable), void()>(
            [this](auto handler) {
                std::unique_lock lock(state_);
                if (!locked_) {
                    locked_ = true;
                    lock.unlock();
                    auto ex = asio::get_associated_executor(handler);
                    asio::post(ex, std::move(handler));
                    return;
                }
                waiters_.emplace_back([h = std::move(handler)]() mutable {
                    auto ex = asio::get_associated_executor(h);
                    asio::post(ex, std::move(h));
                });
            },
            asio::use_awaitable);
        co_return Guard(this);
    }

  private:
    void unlock() {
        std::move_only_function<void()> next;
        {
            std::lock_guard lock(state_);
            if (waiters_.empty()) {
                locked_ = false;
                return;
            }
            next = std::move(waiters_.front());
            waiters_.pop_front();
        }
        // The lock passes straight to the next waiter: it stays locked in between.
        next();
    }

    std::mutex state_;
    bool locked_ = false;
    std::deque<std::move_only_function<void()>> waiters_;
};

}  // namespace hub::runtime
