#pragma once
// INSTALL_LOCK: serialises every install and uninstall of the process, from before the first
// check to after installed.json is written. Taken on a blocking-pool thread and held across
// blocking work only, and only through `run_holding`, which answers every way its work ends.
//
// It has no poisoned state: work that throws is answered as a failed task, so no holder ever
// ends abnormally, and the next install judges the files afresh as after any failed install
// (what the record lists, what the work-folder journals prove). A lock refusing every later
// install until the program restarts would protect nothing more.

#include <mutex>
#include <type_traits>

#include "base/task_failure.hpp"

namespace hub::install {

class InstallLock {
  public:
    // Runs `work` holding the lock, waiting while another task holds it. Work that throws
    // (memory exhausted by a hostile input, say) is answered as "a background task failed: …"
    // instead of escaping.
    template <class Work>
    [[nodiscard]] std::invoke_result_t<Work&> run_holding(Work&& work) {
        const std::lock_guard<std::mutex> held(mutex_);
        return failure_if_thrown(work);
    }

  private:
    std::mutex mutex_;
};

extern InstallLock INSTALL_LOCK;

}  // namespace hub::install
