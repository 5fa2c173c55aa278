// Work spread over threads reports what a plain loop would have met first.

#include "base/ordered_spread.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <future>
#include <new>
#include <string>

namespace hub {
namespace {

HubError failure_of(std::size_t index) { return internal_error("item " + std::to_string(index)); }

// Item 1 fails at once; item 0 fails only after that: the earlier item's failure still wins.
TEST(OrderedSpread, TheLowestFailingIndexWinsWhateverFinishesFirst) {
    std::promise<void> one_failed;
    std::shared_future<void> one_failed_seen = one_failed.get_future().share();
    const Status result = spread_in_order<std::size_t>(
        4, 2, [](std::size_t i) -> Result<std::optional<std::size_t>> { return i; },
        [&](std::size_t index, std::size_t) -> Status {
            if (index == 0) one_failed_seen.wait();
            if (index > 1) return {};
            if (index == 1) one_failed.set_value();
            return std::unexpected(failure_of(index));
        });
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), failure_of(0));
}

TEST(OrderedSpread, APreparationFailureComesAfterTheFinishedFailuresBeforeIt) {
    std::atomic<int> prepared_after_failure = 0;
    const auto run = [&](std::size_t failing_finish) {
        return spread_in_order<std::size_t>(
            6, 3,
            [&](std::size_t i) -> Result<std::optional<std::size_t>> {
                if (i > 4) ++prepared_after_failure;
                if (i == 4) return std::unexpected(failure_of(4));
                if (i == 2) return std::nullopt;  // nothing to finish
                return i;
            },
            [&](std::size_t index, std::size_t) -> Status {
                if (index == failing_finish) return std::unexpected(failure_of(index));
                return {};
            });
    };
    EXPECT_EQ(run(3).error(), failure_of(3));
    EXPECT_EQ(run(99).error(), failure_of(4));
    EXPECT_EQ(prepared_after_failure, 0);
    const Status fine = spread_in_order<std::size_t>(
        100, 4, [](std::size_t i) -> Result<std::optional<std::size_t>> { return i; },
        [](std::size_t, std::size_t) -> Status { return {}; });
    EXPECT_TRUE(fine);
}

// An exception in either half, on a worker thread or on the calling one, is its item's failure
// like any other: the call answers, the workers are joined, and the lowest failing index wins.
TEST(OrderedSpread, AnExceptionIsItsItemsFailure) {
    enum class Half { Prepare, Finish };
    struct Case {
        const char* name;
        Half half;
        std::function<void()> fault;
        HubError answer;
    };
    const Case cases[] = {
        {"memory exhausted on a worker", Half::Finish, [] { throw std::bad_alloc(); },
         task_failed_error("std::bad_alloc")},
        {"not a standard exception on a worker", Half::Finish, [] { throw 42; },
         task_failed_error("unknown exception")},
        {"memory exhausted while preparing", Half::Prepare, [] { throw std::bad_alloc(); },
         task_failed_error("std::bad_alloc")},
        {"not a standard exception while preparing", Half::Prepare, [] { throw 42; },
         task_failed_error("unknown exception")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fault at item 2, a plain failure after it at item 5 and, in a second run, before
        // it at item 0.
        for (const std::size_t plain_failure : {std::size_t{5}, std::size_t{0}}) {
            Status result;
            EXPECT_NO_THROW(result = spread_in_order<std::size_t>(
                                8, 3,
                                [&](std::size_t i) -> Result<std::optional<std::size_t>> {
                                    if (c.half == Half::Prepare && i == 2) c.fault();
                                    return i;
                                },
                                [&](std::size_t index, std::size_t) -> Status {
                                    if (c.half == Half::Finish && index == 2) c.fault();
                                    if (index == plain_failure)
                                        return std::unexpected(failure_of(index));
                                    return {};
                                }));
            ASSERT_FALSE(result);
            EXPECT_EQ(result.error(), plain_failure == 0 ? failure_of(0) : c.answer);
        }
    }
}

}  // namespace
}  // namespace hub
