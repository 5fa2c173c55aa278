// run_blocking: results pass through; failures become internal errors, never crashes.
#include "runtime/run_blocking.hpp"

#include <gtest/gtest.h>

#include <asio/co_spawn.hpp>
#include <asio/use_future.hpp>
#include <stdexcept>
#include <thread>

#include "runtime/runtime.hpp"

namespace hub::runtime {
namespace {

// Spawns the awaitable on the runtime's executor and blocks the test thread on its future, so each
// check sees a finished result.
template <class T>
T run(Runtime& rt, asio::awaitable<T> task) {
    return asio::co_spawn(rt.executor(), std::move(task), asio::use_future).get();
}

TEST(RunBlocking, PassesValuesAndErrorsThrough) {
    Runtime rt(2, 2);
    // A lambda's plain int comes back as a success value to test and dereference, and a lambda
    // returning nothing still counts as a success.
    auto value = run(rt, run_blocking(rt.blocking_pool(), [] { return 41 + 1; }));
    ASSERT_TRUE(value);
    EXPECT_EQ(*value, 42);

    // A callable that already returns a Result hands back its error equal to the one it made, not
    // wrapped again.
    auto refused = run(rt, run_blocking(rt.blocking_pool(), []() -> Result<int> {
                           return std::unexpected(hub_error(ErrorKind::Keychain, "store refused"));
                       }));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), hub_error(ErrorKind::Keychain, "store refused"));

    auto nothing = run(rt, run_blocking(rt.blocking_pool(), [] {}));
    EXPECT_TRUE(nothing);
}

TEST(RunBlocking, RunsOffTheWorkerAndResumesOnIt) {
    Runtime rt(1, 2);
    // The worker's id is taken before the await. The work must run on another thread, and the
    // coroutine must resume on that same worker.
    auto ids = run(rt, [](BlockingPool& pool) -> asio::awaitable<std::pair<bool, bool>> {
        const auto worker = std::this_thread::get_id();
        auto inside = co_await run_blocking(pool, [] { return std::this_thread::get_id(); });
        co_return std::pair{*inside != worker, std::this_thread::get_id() == worker};
    }(rt.blocking_pool()));
    EXPECT_TRUE(ids.first);
    EXPECT_TRUE(ids.second);
}

// The exception's text is appended after the fixed "a background task failed: " prefix, under the
// Internal kind.
TEST(RunBlocking, ThrowingWorkBecomesInternal) {
    Runtime rt(2, 2);
    auto failed = run(rt, run_blocking(rt.blocking_pool(),
                                       []() -> int { throw std::runtime_error("disk on fire"); }));
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().kind, ErrorKind::Internal);
    EXPECT_EQ(failed.error().message,
              "Something went wrong: a background task failed: disk on fire");
}

// Two runtimes side by side (as a test and the program it drives may hold): the work goes to the
// pool it is handed, never to whichever runtime started first.
TEST(RunBlocking, RunsOnThePoolItIsHanded) {
    Runtime first(1, 1);
    Runtime second(1, 1);
    // Only the first pool is stopped. The same work succeeds when handed the second pool and is
    // refused when handed the first, even though both coroutines run on the second runtime.
    first.blocking_pool().stop();
    auto ran = run(second, run_blocking(second.blocking_pool(), [] { return 7; }));
    ASSERT_TRUE(ran);
    EXPECT_EQ(*ran, 7);
    auto refused = run(second, run_blocking(first.blocking_pool(), [] { return 7; }));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message, "Something went wrong: a background task was cancelled");
}

TEST(RunBlocking, DroppedWorkBecomesInternal) {
    Runtime rt(2, 1);
    // Work handed to a stopped pool never runs. The caller gets the cancelled message instead of
    // waiting forever.
    rt.blocking_pool().stop();
    auto dropped = run(rt, run_blocking(rt.blocking_pool(), [] { return 1; }));
    ASSERT_FALSE(dropped);
    EXPECT_EQ(dropped.error().message, "Something went wrong: a background task was cancelled");
}

}  // namespace
}  // namespace hub::runtime
