// The install lock: one holder at a time, and poisoned for good by a holder that fails abnormally.

#include "install/install_lock.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

#include "install/work_folders.hpp"
#include "platform/process/work_names.hpp"

namespace hub::install {
namespace {

TEST(InstallLock, SerialisesHolders) {
    InstallLock lock;
    std::atomic<int> inside{0};
    std::atomic<int> most{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&] {
            for (int k = 0; k < 200; ++k) {
                auto held = lock.acquire();
                ASSERT_TRUE(held);
                const int now = ++inside;
                int seen = most.load();
                while (now > seen && !most.compare_exchange_weak(seen, now)) {
                }
                --inside;
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(most.load(), 1);
}

TEST(InstallLock, AnEscapingExceptionPoisonsItForGood) {
    InstallLock lock;
    {
        auto held = lock.acquire();
        ASSERT_TRUE(held);
    }
    EXPECT_FALSE(lock.poisoned());
    try {
        auto held = lock.acquire();
        ASSERT_TRUE(held);
        throw std::runtime_error("fault inside");
    } catch (const std::runtime_error&) {
    }
    EXPECT_TRUE(lock.poisoned());
    for (int i = 0; i < 2; ++i) {
        auto again = lock.acquire();
        ASSERT_FALSE(again);
        EXPECT_EQ(again.error(), internal_error("poisoned lock: another task failed inside"));
    }
}

TEST(InstallLock, AnExceptionCaughtInsideTheHolderDoesNotPoison) {
    InstallLock lock;
    {
        auto held = lock.acquire();
        try {
            throw std::runtime_error("handled");
        } catch (const std::runtime_error&) {
        }
    }
    EXPECT_FALSE(lock.poisoned());
}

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
    EXPECT_EQ(name, "open-" + std::to_string(::getpid()) + "-" +
                        std::to_string(INSTALL_FOLDER_COUNTER.load() - 1));
}

}  // namespace
}  // namespace hub::install
