// Work spread over threads reports what a plain loop would have met first.

#include "base/ordered_spread.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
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

}  // namespace
}  // namespace hub
