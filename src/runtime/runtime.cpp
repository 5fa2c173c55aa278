#include "runtime/runtime.hpp"

#include <atomic>
#include <cassert>

namespace hub::runtime {

namespace {
std::atomic<Runtime*> current_runtime{nullptr};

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
    Runtime* expected = nullptr;
    current_runtime.compare_exchange_strong(expected, this);
}

Runtime::~Runtime() {
    shutdown();
    Runtime* self = this;
    current_runtime.compare_exchange_strong(self, nullptr);
}

Runtime& Runtime::current() {
    Runtime* rt = current_runtime.load();
    assert(rt && "no runtime has been started");
    return *rt;
}

void Runtime::stop_blocking_pool() {
    accepting_blocking_ = false;
    blocking_.stop();
}

void Runtime::shutdown() {
    if (stopped_) return;
    stopped_ = true;
    keep_alive_.reset();
    workers_.stop();
    for (auto& t : threads_) t.join();
    stop_blocking_pool();
    blocking_.join();
}

}  // namespace hub::runtime
