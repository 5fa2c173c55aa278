// Scripted delays and holds: they end early when the server shuts down. A held reply waits for a
// release, which the admin calls give one at a time.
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
    // Waits for a release; false when the server is stopping.
    bool hold() {
        std::unique_lock lock(mutex_);
        ++held_;
        cv_.notify_all();
        cv_.wait(lock, [&] { return stopping_ || releases_ > 0; });
        --held_;
        if (stopping_) return false;
        --releases_;
        return true;
    }
    // Lets one held reply, or the next one to be held, go on.
    void release() {
        {
            std::lock_guard lock(mutex_);
            ++releases_;
        }
        cv_.notify_all();
    }
    // How many replies wait for a release now.
    int held() const {
        std::lock_guard lock(mutex_);
        return held_;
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
    int held_ = 0;
    int releases_ = 0;
};

}  // namespace devservice
