#pragma once
// The asynchronous runtime: a worker pool that runs every command task (one thread per logical
// processor), and a blocking pool for work that would stall a worker (files, hashing, child
// processes, HTTP transfers, the secret store), handed to the tasks that need it.

#include <asio/awaitable.hpp>
#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/io_context.hpp>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "runtime/blocking_pool.hpp"

namespace hub::runtime {

class Runtime {
  public:
    // Starts the worker threads (0: one per logical processor) and the blocking pool.
    explicit Runtime(unsigned workers = 0, unsigned blocking_threads = 0);
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    asio::io_context::executor_type executor() { return workers_.get_executor(); }
    BlockingPool& blocking_pool() { return blocking_; }

    // Runs one task on the worker pool; nothing waits for it.
    template <class Awaitable>
    void spawn(Awaitable task) {
        asio::co_spawn(executor(), std::move(task), asio::detached);
    }

    // Stops both pools and joins their threads.
    void shutdown();

  private:
    asio::io_context workers_;
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> keep_alive_;
    std::vector<std::thread> threads_;
    BlockingPool blocking_;
    bool stopped_ = false;
};

}  // namespace hub::runtime
