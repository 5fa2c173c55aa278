#include "download/body_pipe.hpp"

namespace hub::download {

namespace {
constexpr std::string_view LINK_STOPPED = "The download link stopped working. Try again.";
constexpr std::string_view TOO_LARGE =
    "The download was larger than expected and has been stopped.";
}  // namespace

BodyPipe::BodyPipe(http::TransferEngine& engine, std::uint64_t byte_size, ProgressEvents& progress)
    : engine_(engine), byte_size_(byte_size), progress_(progress) {}

bool BodyPipe::head(long status) {
    if (status >= 200 && status <= 299) return true;
    std::lock_guard lock(mutex_);
    failure_ = server_error(LINK_STOPPED);
    return false;
}

http::StreamSink::Take BodyPipe::piece(std::string_view bytes) {
    std::lock_guard lock(mutex_);
    if (!filling_.bytes.empty() && filling_.bytes.size() + bytes.size() > BODY_BLOCK_BYTES) {
        if (in_flight_ >= BODY_BLOCKS_IN_FLIGHT) {
            held_back_ = true;
            return Take::Full;
        }
        hand_over();
    }
    received_ += bytes.size();
    // Tested before the piece is hashed or written: nothing beyond the promised size lands.
    if (received_ > byte_size_) {
        failure_ = server_error(TOO_LARGE);
        return Take::Stop;
    }
    if (filling_.bytes.capacity() < BODY_BLOCK_BYTES) {
        if (!spare_.empty()) {
            filling_.bytes = std::move(spare_.back());
            spare_.pop_back();
        } else {
            filling_.bytes.reserve(BODY_BLOCK_BYTES);
        }
    }
    filling_.bytes.append(bytes);
    if (auto due = progress_.due(received_)) filling_.progress.push_back(*due);
    // A task with nothing to do takes the bytes at once; a busy one gets them gathered.
    if (in_flight_ == 0) hand_over();
    return Take::Taken;
}

void BodyPipe::ended(Status outcome) {
    std::lock_guard lock(mutex_);
    if (!filling_.bytes.empty() || !filling_.progress.empty()) hand_over();
    BodyBlock last;
    // A stop of our own says why; the transfer only knows that it was stopped.
    last.end = failure_ ? Status(std::unexpected(*failure_)) : std::move(outcome);
    blocks_.push(std::move(last));
}

void BodyPipe::give_back(std::deque<BodyBlock>& blocks) {
    bool resume = false;
    {
        std::lock_guard lock(mutex_);
        for (BodyBlock& block : blocks) {
            if (block.end) continue;
            --in_flight_;
            block.bytes.clear();
            if (block.bytes.capacity() >= BODY_BLOCK_BYTES && spare_.size() < BODY_BLOCKS_IN_FLIGHT)
                spare_.push_back(std::move(block.bytes));
        }
        // A trickle: what gathered meanwhile goes now instead of waiting for the next piece.
        if (in_flight_ == 0 && !filling_.bytes.empty()) hand_over();
        resume = std::exchange(held_back_, false);
    }
    if (resume) engine_.resume(id_);
}

void BodyPipe::hand_over() {
    ++in_flight_;
    blocks_.push(std::move(filling_));
    filling_ = BodyBlock{};
}

}  // namespace hub::download
