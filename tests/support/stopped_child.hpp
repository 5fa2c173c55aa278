#pragma once
// A copy of the test process, forked, that runs some work until the work says "stop here" (as the
// program would be killed at that very step) and is then killed: no timing decides where it ends.

#include <sys/types.h>

#include <functional>

namespace hub::testing {

class StoppedChild {
  public:
    // Runs `work` in the child, handing it `stop_here`, which tells the parent and waits to be
    // killed; returns once the child got there (or ended without getting there: `stopped()`).
    explicit StoppedChild(const std::function<void(const std::function<void()>& stop_here)>& work);
    ~StoppedChild() { kill(); }
    StoppedChild(const StoppedChild&) = delete;
    StoppedChild& operator=(const StoppedChild&) = delete;

    // Kills the child and waits for it; nothing when it is gone already.
    void kill();
    bool stopped() const { return stopped_; }
    pid_t pid() const { return pid_; }

  private:
    pid_t pid_ = -1;
    bool stopped_ = false;
};

}  // namespace hub::testing
