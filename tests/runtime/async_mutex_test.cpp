// The session's async mutex: exclusion and hand-over under many concurrent tasks.
#include "runtime/async_mutex.hpp"

#include <gtest/gtest.h>

#include <asio/co_spawn.hpp>
#include <asio/use_future.hpp>
#include <atomic>
#include <chrono>
#include <vector>

#include "runtime/run_blocking.hpp"
#include "runtime/runtime.hpp"
#include "runtime/timer.hpp"

namespace hub::runtime {
namespace {

// Four hundred tasks each take the lock 25 times, and every fifth round sleeps while holding it. A
// second task let in would raise most_inside above 1 or lose an increment of counter.
TEST(AsyncMutex, ExcludesAndHandsOverUnderManyTasks) {
    Runtime rt(4, 4);
    AsyncMutex mutex;
    std::atomic<int> inside{0};
    std::atomic<int> most_inside{0};
    long counter = 0;  // guarded by the mutex only
    constexpr int TASKS = 400;
    constexpr int ROUNDS = 25;

    std::vector<std::future<void>> done;
    for (int t = 0; t < TASKS; ++t) {
        done.push_back(asio::co_spawn(
            rt.executor(),
            [&]() -> asio::awaitable<void> {
                for (int i = 0; i < ROUNDS; ++i) {
                    auto guard = co_await mutex.lock();
                    const int now = ++inside;
                    int seen = most_inside.load();
                    // This raises most_inside to now only when now is larger. A failed
                    // compare_exchange_weak reloads seen, so the loop also ends once another task
                    // has stored a value at least as large.
                    while (now > seen && !most_inside.compare_exchange_weak(seen, now)) {
                    }
                    // The read and the write of counter are split across the sleep. Two tasks
                    // inside together would read the same value and lose an increment, leaving
                    // counter below 400 × 25 = 10000.
                    const long before = counter;
                    // Suspend while holding the lock: others must queue, not enter.
                    if (i % 5 == 0) co_await sleep_for(std::chrono::microseconds(50));
                    counter = before + 1;
                    --inside;
                }
            },
            asio::use_future));
    }
    // get() rethrows any exception that left a task.
    for (auto& f : done) f.get();
    EXPECT_EQ(counter, long{TASKS} * ROUNDS);
    EXPECT_EQ(most_inside.load(), 1);
}

TEST(AsyncMutex, WaitersDoNotHoldThreads) {
    // One worker thread: if a waiting task blocked it, the holder could never finish.
    Runtime rt(1, 2);
    AsyncMutex mutex;
    std::atomic<int> finished{0};
    // The holder keeps the lock for 20 ms while ten waiters queue behind it. The expected 11 is
    // the holder plus those ten.
    auto holder = asio::co_spawn(
        rt.executor(),
        [&]() -> asio::awaitable<void> {
            auto guard = co_await mutex.lock();
            co_await sleep_for(std::chrono::milliseconds(20));
            ++finished;
        },
        asio::use_future);
    std::vector<std::future<void>> waiters;
    for (int i = 0; i < 10; ++i) {
        waiters.push_back(asio::co_spawn(
            rt.executor(),
            [&]() -> asio::awaitable<void> {
                auto guard = co_await mutex.lock();
                ++finished;
            },
            asio::use_future));
    }
    holder.get();
    for (auto& w : waiters) w.get();
    EXPECT_EQ(finished.load(), 11);
}

TEST(AsyncMutex, ReleasedGuardLetsTheNextTaskIn) {
    Runtime rt(2, 2);
    AsyncMutex mutex;
    auto result = asio::co_spawn(
        rt.executor(),
        [&]() -> asio::awaitable<int> {
            // If release() left the mutex held, the second lock in the same task could not
            // complete and get() below would block.
            auto first = co_await mutex.lock();
            first.release();
            auto second = co_await mutex.lock();
            co_return 7;
        },
        asio::use_future);
    EXPECT_EQ(result.get(), 7);
}

}  // namespace
}  // namespace hub::runtime
