// Every request the service received (admin calls excepted), so tests can
// check what a client sent and where.
#pragma once

#include <httplib.h>

#include <mutex>
#include <string>
#include <vector>

#include "reply.hpp"

namespace devservice {

class RequestLog {
  public:
    void record(const httplib::Request& request);
    void clear();
    Json entries() const;

  private:
    mutable std::mutex mutex_;
    std::vector<Json> entries_;
    long long next_seq_ = 1;
};

// The raw query text of a request (what follows "?" in its target).
std::string raw_query(const httplib::Request& request);

}  // namespace devservice
