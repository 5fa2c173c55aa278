// Replies held in the middle of their body until a test lets them go: a sender that stalls for
// exactly as long as the test needs, and never past the server's stop.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "stopper.hpp"

namespace devservice {

class Holds {
  public:
    // Waits for release(), at once after one; false when the server stops first.
    bool wait(const Stopper& stopper) {
        std::unique_lock lock(mutex_);
        ++held_;
        while (!released_ && !stopper.stopping())
            changed_.wait_for(lock, std::chrono::milliseconds(100));
        --held_;
        return released_;
    }
    // Lets every held reply go on, and every later one pass; answers how many were held.
    int release() {
        std::lock_guard lock(mutex_);
        released_ = true;
        changed_.notify_all();
        return held_;
    }
    // Holds again (the stand-in's reset).
    void rearm() {
        std::lock_guard lock(mutex_);
        released_ = false;
    }
    int held() const {
        std::lock_guard lock(mutex_);
        return held_;
    }

  private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool released_ = false;
    int held_ = 0;
};

}  // namespace devservice
