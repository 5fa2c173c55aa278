#pragma once
// The asynchronous runtime: a worker pool that runs every command task (one thread per logical
// processor), and a blocking pool for work that would stall a worker (files, hashing, child
// processes, HTTP transfers, the secret store).

#include <asio/awaitable.hpp>
#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/io_context.hpp>
#include <asio/thread_pool.hpp>
#include <atomic>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace hub::runtime {

class Runtime {
  public:
    // Starts the worker threads (0: one per logical processor) and the blocking pool.
    explicit Runtime(unsigned workers = 0, unsigned blocking_threads = 0);
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    // The process's runtime while one exists.
    static Runtime& current();

    asio::io_context::executor_type executor() { return workers_.get_executor(); }
    asio::thread_pool::executor_type blocking_executor() { return blocking_.get_executor(); }

    // Runs one task on the worker pool; nothing waits for it.
    template <class Awaitable>
    void spawn(Awaitable task) {
        asio::co_spawn(executor(), std::move(task), asio::detached);
    }

    // Stops taking blocking work: later requests are refused as cancelled at once.
    void stop_blocking_pool();
    bool accepting_blocking_work() const { return accepting_blocking_.load(); }
    // Stops both pools and joins their threads.
    void shutdown();

  private:
    asio::io_context workers_;
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> keep_alive_;
    std::vector<std::thread> threads_;
    asio::thread_pool blocking_;
    std::atomic<bool> accepting_blocking_{true};
    bool stopped_ = false;
};

}  // namespace hub::runtime
