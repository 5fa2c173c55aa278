/*
 * Serializes stdout lines across threads and counts the answers still owed: callers call
 * expect_answer before the work and answered after it, and wait_for_answers blocks until the count
 * is back at zero.
 */
#include "line_writer.hpp"

#include <cstdio>

namespace hub::invoke {

// The line is written and flushed under the lock, so lines from different threads never interleave
// and a reader sees each one at once.
void LineWriter::write(const std::string& line) {
    std::lock_guard lock(mutex_);
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void LineWriter::expect_answer() {
    std::lock_guard lock(mutex_);
    ++owed_;
}

void LineWriter::answered() {
    std::lock_guard lock(mutex_);
    // Only the last owed answer wakes the waiters.
    if (--owed_ == 0) all_answered_.notify_all();
}

void LineWriter::wait_for_answers() {
    std::unique_lock lock(mutex_);
    all_answered_.wait(lock, [this] { return owed_ == 0; });
}

}  // namespace hub::invoke
