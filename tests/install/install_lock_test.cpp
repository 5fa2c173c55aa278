// The install lock: one holder at a time, and usable again after any holder, whatever its work did.

#include "install/install_lock.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <new>
#include <stdexcept>
#include <thread>

#include "install/work_folders.hpp"
#include "platform/process/work_names.hpp"

namespace hub::install {
namespace {

// Eight threads take the lock 200 times each; inside counts the holders at that moment and most
// keeps the highest count any holder saw. If two holders ever overlapped, most would reach 2.
TEST(InstallLock, SerialisesHolders) {
    InstallLock lock;
    std::atomic<int> inside{0};
    std::atomic<int> most{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&] {
            for (int k = 0; k < 200; ++k) {
                const Status held = lock.run_holding([&]() -> Status {
                    const int now = ++inside;
                    int seen = most.load();
                    // Raises most to now unless another thread already stored a larger value; on
                    // failure compare_exchange_weak reloads seen with the current value, so the
                    // loop ends once most is at least now.
                    while (now > seen && !most.compare_exchange_weak(seen, now)) {
                    }
                    --inside;
                    return {};
                });
                EXPECT_TRUE(held);
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(most.load(), 1);
}

// Work that throws is answered like any failure, and the next holder gets the lock as usual.
TEST(InstallLock, WorkThatThrowsIsAnsweredAndLeavesTheLockUsable) {
    struct Case {
        const char* name;
        std::function<void()> fault;
        HubError answer;
    };
    const Case cases[] = {
        {"memory exhausted", [] { throw std::bad_alloc(); }, task_failed_error("std::bad_alloc")},
        {"a library's error", [] { throw std::runtime_error("fault inside"); },
         task_failed_error("fault inside")},
        {"not a standard exception", [] { throw 42; }, task_failed_error("unknown exception")},
    };
    InstallLock lock;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts as a success, so ASSERT_FALSE passes only if run_holding really returned the
        // failure.
        Result<int> failed = 0;
        EXPECT_NO_THROW(failed = lock.run_holding([&]() -> Result<int> {
            c.fault();
            return 1;
        }));
        ASSERT_FALSE(failed);
        EXPECT_EQ(failed.error(), c.answer);
        // A fresh holder after each failure gets in and its 7 comes back, so the failed holder
        // released the lock.
        EXPECT_EQ(lock.run_holding([]() -> Result<int> { return 7; }), 7);
    }
}

// Four threads write 100 names each into their own slots; after sorting, adjacent_find finds no
// equal neighbours, so all 400 names differ.
TEST(WorkFolders, CountConcurrentCallersApart) {
    std::vector<std::string> seen(400);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 100; ++i)
                seen[t * 100 + i] =
                    platform::process_work_name(INSTALL_WORKSPACE_PREFIX, INSTALL_FOLDER_COUNTER);
        });
    for (auto& t : threads) t.join();
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end());
    const auto name = platform::process_work_name(INSTALL_WORKSPACE_PREFIX, INSTALL_FOLDER_COUNTER);
    // The expected name is "open-", the process number and the counter value the call drew before
    // it advanced the counter: if the call drew 400, the counter now holds 401 and the name ends
    // in "-400".
    EXPECT_EQ(name, "open-" + std::to_string(::getpid()) + "-" +
                        std::to_string(INSTALL_FOLDER_COUNTER.load() - 1));
}

}  // namespace
}  // namespace hub::install
