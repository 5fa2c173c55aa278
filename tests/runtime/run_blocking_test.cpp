// run_blocking: results pass through; failures become internal errors, never crashes.
#include "runtime/run_blocking.hpp"

#include <gtest/gtest.h>

#include <asio/co_spawn.hpp>
#include <asio/use_future.hpp>
#include <stdexcept>
#include <thread>

namespace hub::runtime {
namespace {

template <class T>
T run(Runtime& rt, asio::awaitable<T> task) {
    return asio::co_spawn(rt.executor(), std::move(task), asio::use_future).get();
}

TEST(RunBlocking, PassesValuesAndErrorsThrough) {
    Runtime rt(2, 2);
    auto value = run(rt, run_blocking([] { return 41 + 1; }));
    ASSERT_TRUE(value);
    EXPECT_EQ(*value, 42);

    auto refused = run(rt, run_blocking([]() -> Result<int> {
                           return std::unexpected(hub_error(ErrorKind::Keychain, "store refused"));
                       }));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), hub_error(ErrorKind::Keychain, "store refused"));

    auto nothing = run(rt, run_blocking([] {}));
    EXPECT_TRUE(nothing);
}

TEST(RunBlocking, RunsOffTheWorkerAndResumesOnIt) {
    Runtime rt(1, 2);
    auto ids = run(rt, []() -> asio::awaitable<std::pair<bool, bool>> {
        const auto worker = std::this_thread::get_id();
        auto inside = co_await run_blocking([] { return std::this_thread::get_id(); });
        co_return std::pair{*inside != worker, std::this_thread::get_id() == worker};
    }());
    EXPECT_TRUE(ids.first);
    EXPECT_TRUE(ids.second);
}

TEST(RunBlocking, ThrowingWorkBecomesInternal) {
    Runtime rt(2, 2);
    auto failed = run(rt, run_blocking([]() -> int { throw std::runtime_error("disk on fire"); }));
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().kind, ErrorKind::Internal);
    EXPECT_EQ(failed.error().message,
              "Something went wrong: a background task failed: disk on fire");
}

TEST(RunBlocking, DroppedWorkBecomesInternal) {
    Runtime rt(2, 1);
    rt.stop_blocking_pool();
    auto dropped = run(rt, run_blocking([] { return 1; }));
    ASSERT_FALSE(dropped);
    EXPECT_EQ(dropped.error().message, "Something went wrong: a background task was cancelled");
}

}  // namespace
}  // namespace hub::runtime
