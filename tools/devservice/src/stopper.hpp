// Lets scripted delays end early when the server shuts down.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace devservice {

class Stopper {
  public:
    // Waits up to `ms`; false when the server is stopping.
    bool sleep_ms(long long ms) {
        std::unique_lock lock(mutex_);
        return !cv_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return stopping_; });
    }
    void stop() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        cv_.notify_all();
    }
    bool stopping() const {
        std::lock_guard lock(mutex_);
        return stopping_;
    }

  private:
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    bool stopping_ = false;
};

}  // namespace devservice
