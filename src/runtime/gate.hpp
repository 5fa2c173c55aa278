#pragma once
// A gate for tasks: opened once, it lets every waiting task go on; a task that arrives after that
// passes at once. A waiting task is suspended, not blocking a thread.

#include <asio/async_result.hpp>
#include <asio/awaitable.hpp>
#include <asio/post.hpp>
#include <asio/use_awaitable.hpp>
#include <functional>
#include <mutex>
#include <vector>

namespace hub::runtime {

class Gate {
  public:
    asio::awaitable<void> passed() {
        co_await asio::async_initiate<decltype(asio::use_awaitable), void()>(
            [this](auto handler) {
                auto resume = [h = std::move(handler)]() mutable {
                    auto ex = asio::get_associated_executor(h);
                    asio::post(ex, std::move(h));
                };
                std::unique_lock lock(state_);
                if (open_) {
                    lock.unlock();
                    resume();
                    return;
                }
                waiters_.emplace_back(std::move(resume));
            },
            asio::use_awaitable);
    }

    void open() {
        std::vector<std::move_only_function<void()>> waiting;
        {
            std::lock_guard lock(state_);
            open_ = true;
            waiting.swap(waiters_);
        }
        for (auto& resume : waiting) resume();
    }

  private:
    std::mutex state_;
    bool open_ = false;
    std::vector<std::move_only_function<void()>> waiters_;
};

}  // namespace hub::runtime
