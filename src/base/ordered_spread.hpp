#pragma once
// Work over items 0 to count - 1 in two halves: `prepare` runs on the calling thread for each
// item in order (checks and anything whose order matters), and hands an optional job to
// `finish`, which runs on up to `workers` threads at once (the heavy part). The outcome is the
// one a plain loop of prepare then finish would have met: the failure with the lowest index.
// Preparation stops at its first failure and at any finished failure before it; jobs queued
// after a failure are dropped unrun. At most a few jobs per worker wait at any time, so a job
// may hold an open file.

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

    std::vector<std::jthread> threads;
    for (unsigned w = 0; w < workers; ++w)
        threads.emplace_back([&shared, &finish] {
            for (;;) {
                std::unique_lock lock(shared.mutex);
                shared.changed.wait(lock, [&] { return shared.done || !shared.queue.empty(); });
                if (shared.queue.empty()) return;
                auto [index, job] = std::move(shared.queue.front());
                shared.queue.pop_front();
                const bool wanted = index < shared.failed_at;
                shared.changed.notify_all();
                lock.unlock();
                if (!wanted) continue;
                Status status = finish(index, std::move(job));
                if (!status) shared.fail(index, std::move(status).error());
            }
        });

    const auto prepare_all = [&] {
        for (std::size_t index = 0; index < count; ++index) {
            {
                std::lock_guard lock(shared.mutex);
                if (shared.failed_at < index) break;
            }
            Result<std::optional<Job>> prepared = prepare(index);
            if (!prepared) {
                shared.fail(index, std::move(prepared).error());
                break;
            }
            if (!*prepared) continue;
            std::unique_lock lock(shared.mutex);
            shared.changed.wait(lock, [&] { return shared.queue.size() < capacity; });
            shared.queue.emplace_back(index, std::move(**prepared));
            shared.changed.notify_all();
        }
    };
    // However preparation ends, the workers are told that nothing more comes, then joined.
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
        prepare_all();
    }
    threads.clear();
    if (shared.failure) return std::unexpected(std::move(*shared.failure));
    return {};
}

}  // namespace hub
