/*
 * Starts the worker threads, keeps them running with a work guard, sizes the blocking pool and
 * stops everything in order.
 */
#include "runtime/runtime.hpp"

#include <algorithm>

namespace hub::runtime {

namespace {
unsigned default_workers() {
    const unsigned n = std::thread::hardware_concurrency();
    return n == 0 ? 1 : n;
}
}  // namespace

Runtime::Runtime(unsigned workers, unsigned blocking_threads)
    : keep_alive_(asio::make_work_guard(workers_)),
      blocking_(blocking_threads == 0 ? std::max(4u, default_workers() * 2) : blocking_threads) {
    const unsigned count = workers == 0 ? default_workers() : workers;
    for (unsigned i = 0; i < count; ++i) threads_.emplace_back([this] { workers_.run(); });
}

Runtime::~Runtime() { shutdown(); }

// Runs once. The workers are stopped and joined before the blocking pool stops.
void Runtime::shutdown() {
    if (stopped_) return;
    stopped_ = true;
    keep_alive_.reset();
    workers_.stop();
    for (auto& t : threads_) t.join();
    blocking_.stop();
    blocking_.join();
}

}  // namespace hub::runtime
