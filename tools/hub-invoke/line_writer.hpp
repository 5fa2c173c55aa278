#pragma once
// Writes whole lines to standard output, one writer at a time, and counts answers still owed.

#include <condition_variable>
#include <mutex>
#include <string>

namespace hub::invoke {

class LineWriter {
  public:
    void write(const std::string& line);
    void expect_answer();
    void answered();
    // Waits until every expected answer has been written.
    void wait_for_answers();

  private:
    std::mutex mutex_;
    std::condition_variable all_answered_;
    long owed_ = 0;
};

}  // namespace hub::invoke
