#pragma once
// INSTALL_LOCK: serialises every install and uninstall of the process, from before the first
// check to after installed.json is written. Taken on a blocking-pool thread and held across
// blocking work only. A holder that ends by an escaping exception poisons it for good, because
// the files and the record may then disagree.

#include <cstdint>
#include <exception>
#include <mutex>
#include <type_traits>

#include "base/hub_error.hpp"

namespace hub::install {

inline constexpr std::string_view POISONED_LOCK = "poisoned lock: another task failed inside";

class InstallLock {
  public:
    // Proof of holding the lock; releases it when destroyed, poisoning it when destroyed by an
    // exception that escapes the holder's work.
    class Held {
      public:
        Held(Held&&) noexcept = default;
        Held& operator=(Held&&) = delete;
        ~Held();

      private:
        friend class InstallLock;
        Held(InstallLock& lock, std::unique_lock<std::mutex> guard);
        InstallLock* lock_;
        std::unique_lock<std::mutex> guard_;
        int exceptions_;
    };

    // Waits while another task holds the lock; fails with "poisoned lock: …" once poisoned.
    [[nodiscard]] Result<Held> acquire();
    // Runs `work` holding the lock. Work that throws (memory exhausted by a hostile input, say) is
    // answered as a failed task instead of escaping, so that it never leaves the lock unusable:
    // the next install judges the files afresh, as after any failed install.
    template <class Work>
    [[nodiscard]] std::invoke_result_t<Work&> run_holding(Work&& work);
    bool poisoned();

  private:
    std::mutex mutex_;
    bool poisoned_ = false;  // read and written only while mutex_ is held
};

template <class Work>
std::invoke_result_t<Work&> InstallLock::run_holding(Work&& work) {
    const auto held = acquire();
    if (!held) return std::unexpected(held.error());
    try {
        return work();
    } catch (const std::exception& e) {
        return std::unexpected(task_failed_error(e.what()));
    } catch (...) {
        return std::unexpected(task_failed_error("unknown exception"));
    }
}

extern InstallLock INSTALL_LOCK;

}  // namespace hub::install
