#pragma once
// Work over items 0 to count - 1 in two halves: `prepare` runs on the calling thread for each
// item in order (checks and anything whose order matters), and hands an optional job to
// `finish`, which runs on up to `workers` threads at once (the heavy part). The outcome is the
// one a plain loop of prepare then finish would have met: the failure with the lowest index.
// Preparation stops at its first failure and at any finished failure before it; jobs queued
// after a failure are dropped unrun. At most a few jobs per worker wait at any time, so a job
// may hold an open file. An exception thrown by either half is its item's failure ("a background
// task failed: {what}"), and the workers are joined however the call ends.

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "base/hub_error.hpp"
#include "base/task_failure.hpp"

namespace hub {

// Between two and four: enough to overlap inflating, hashing and writing.
inline unsigned spread_workers() { return std::clamp(std::thread::hardware_concurrency(), 2u, 4u); }

template <class Job, class Prepare, class Finish>
[[nodiscard]] Status spread_in_order(std::size_t count, unsigned workers, Prepare prepare,
                                     Finish finish) {
    struct Shared {
        std::mutex mutex;
        std::condition_variable changed;
        std::deque<std::pair<std::size_t, Job>> queue;
        bool done = false;
        std::size_t failed_at;
        std::optional<HubError> failure;

        void fail(std::size_t index, HubError error) {
            std::lock_guard lock(mutex);
            if (index < failed_at) failed_at = index, failure = std::move(error);
            changed.notify_all();
        }
    } shared;
    shared.failed_at = count;
    const std::size_t capacity = std::size_t{4} * workers;

    const auto work = [&shared, &finish] {
        for (;;) {
            std::unique_lock lock(shared.mutex);
            shared.changed.wait(lock, [&] { return shared.done || !shared.queue.empty(); });
            if (shared.queue.empty()) return;
            std::pair<std::size_t, Job> item = std::move(shared.queue.front());
            shared.queue.pop_front();
            const bool wanted = item.first < shared.failed_at;
            shared.changed.notify_all();
            lock.unlock();
            if (!wanted) continue;
            Status status = failure_if_thrown(
                [&]() -> Status { return finish(item.first, std::move(item.second)); });
            if (!status) shared.fail(item.first, std::move(status).error());
        }
    };
    const auto prepare_one = [&](std::size_t index) -> Status {
        Result<std::optional<Job>> prepared = prepare(index);
        if (!prepared) return std::unexpected(std::move(prepared).error());
        if (!*prepared) return {};
        std::unique_lock lock(shared.mutex);
        shared.changed.wait(lock, [&] { return shared.queue.size() < capacity; });
        shared.queue.emplace_back(index, std::move(**prepared));
        shared.changed.notify_all();
        return {};
    };

    // Declared before the guard, so that the workers are joined only once they were told that
    // nothing more comes: a worker waits for a job or for that word.
    std::vector<std::jthread> threads;
    struct NoMoreJobs {
        Shared& shared;
        ~NoMoreJobs() {
            std::lock_guard lock(shared.mutex);
            shared.done = true;
            shared.changed.notify_all();
        }
    };
    {
        const NoMoreJobs no_more_jobs{shared};
        // A thread that cannot be started fails the whole call; those started are joined.
        const Status started = failure_if_thrown([&]() -> Status {
            threads.reserve(workers);
            for (unsigned w = 0; w < workers; ++w) threads.emplace_back(work);
            return {};
        });
        if (!started) return started;
        for (std::size_t index = 0; index < count; ++index) {
            {
                std::lock_guard lock(shared.mutex);
                if (shared.failed_at < index) break;
            }
            Status prepared = failure_if_thrown([&] { return prepare_one(index); });
            if (!prepared) {
                shared.fail(index, std::move(prepared).error());
                break;
            }
        }
    }
    threads.clear();
    if (shared.failure) return std::unexpected(std::move(*shared.failure));
    return {};
}

}  // namespace hub
