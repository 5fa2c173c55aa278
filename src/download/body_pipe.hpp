#pragma once
// Between the transfer thread, which receives a download's body, and the download's task,
// which hashes and writes it: pieces are size-tested as they arrive and gathered into blocks of
// up to BODY_BLOCK_BYTES while the task is busy; at most BODY_BLOCKS_IN_FLIGHT blocks wait, and
// beyond that the transfer is held back, so memory stays bounded however fast the sender is.

#include <asio/awaitable.hpp>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/hub_error.hpp"
#include "download/progress.hpp"
#include "http/transfer_engine.hpp"
#include "runtime/handoff.hpp"

namespace hub::download {

inline constexpr std::size_t BODY_BLOCK_BYTES = 1024 * 1024;
inline constexpr std::size_t BODY_BLOCKS_IN_FLIGHT = 12;

// Bytes of the body in order, the progress events due once they are written, or the end.
struct BodyBlock {
    std::string bytes;
    std::vector<std::uint64_t> progress;
    // Set on the last block only: how the transfer ended.
    std::optional<Status> end;
};

class BodyPipe : public http::StreamSink {
  public:
    // `progress` decides on the transfer thread which events fall due; the task emits them.
    BodyPipe(http::TransferEngine& engine, std::uint64_t byte_size, ProgressEvents& progress);

    // The transfer that feeds this pipe; before the task takes its first block.
    void attach(http::TransferEngine::Id id) { id_ = id; }
    // The task's side: every block that waits (at least one), given back once used.
    asio::awaitable<std::deque<BodyBlock>> next() { return blocks_.pop_all(); }
    void give_back(std::deque<BodyBlock>& blocks);
    // Ends the transfer early; the last block still follows.
    void stop() { engine_.stop(id_); }

    bool head(long status) override;
    Take piece(std::string_view bytes) override;
    void ended(Status outcome) override;

  private:
    void hand_over();

    http::TransferEngine& engine_;
    http::TransferEngine::Id id_ = 0;
    const std::uint64_t byte_size_;
    ProgressEvents& progress_;
    runtime::Handoff<BodyBlock> blocks_;

    std::mutex mutex_;
    BodyBlock filling_;
    std::vector<std::string> spare_;
    std::size_t in_flight_ = 0;
    bool held_back_ = false;
    std::uint64_t received_ = 0;
    std::optional<HubError> failure_;
};

}  // namespace hub::download
