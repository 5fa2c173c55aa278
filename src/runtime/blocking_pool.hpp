#pragma once
// The pool for blocking work (files, hashing, extraction, child processes, the secret store, the
// account client's requests). The runtime owns one; a task that blocks is handed it.

#include <asio/thread_pool.hpp>
#include <atomic>

namespace hub::runtime {

class BlockingPool {
  public:
    explicit BlockingPool(unsigned threads) : pool_(threads) {}
    BlockingPool(const BlockingPool&) = delete;
    BlockingPool& operator=(const BlockingPool&) = delete;

    asio::thread_pool::executor_type executor() { return pool_.get_executor(); }

    // Stops taking work: later requests are refused as cancelled at once.
    void stop() {
        accepting_ = false;
        pool_.stop();
    }
    bool accepting() const { return accepting_.load(); }
    void join() { pool_.join(); }

  private:
    asio::thread_pool pool_;
    std::atomic<bool> accepting_{true};
};

}  // namespace hub::runtime
