// Scripted faults: a matching request is answered with a canned status and
// body, and/or its reply is delayed, slowed down or cut off.
#pragma once

#include <cstdint>
#include <expected>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "reply.hpp"

namespace devservice {

struct Fault {
    int id = 0;
    std::string method;         // empty: any
    std::string path;           // exact, or a prefix when it ends with "*"
    std::string query;          // substring the raw query must contain; empty: any
    std::optional<int> status;  // unset: the real handler answers
    Json body;                  // string: sent as it is; other JSON: serialised
    Json headers = Json::object();
    std::string content_type;
    std::int64_t delay_ms = 0;                     // before the request is handled
    std::optional<std::uint64_t> cut_after_bytes;  // then the connection is dropped
    std::uint64_t chunk_bytes = 65536;
    std::int64_t chunk_delay_ms = 0;  // between body chunks
    // After this many body bytes the reply waits for POST /__admin/release.
    std::optional<std::uint64_t> hold_after_bytes;
    // Merged into the real handler's JSON object reply (null removes a key): a ticket
    // pointing elsewhere, announcing another hash or size.
    Json merge_body;
    std::uint64_t extra_bytes = 0;            // sent after the real body: a longer reply
    std::optional<std::uint64_t> corrupt_at;  // this body byte is flipped: same size, other hash
    int times = 1;                            // 0: every matching request
};

std::expected<Fault, std::string> parse_fault(const Json& object);
Json fault_json(const Fault& fault);
// Applies `merge_body` to a JSON object reply of the real handler.
void merge_into_reply(const Fault& fault, Reply& reply);
// The reply a fault with a status gives.
Reply fault_reply(const Fault& fault);

class Faults {
  public:
    int add(Fault fault);
    void clear();
    Json list() const;
    // Takes one use of the first fault that matches, if any.
    std::optional<Fault> take(const std::string& method, const std::string& path,
                              const std::string& query);

  private:
    mutable std::mutex mutex_;
    std::vector<Fault> faults_;
    int next_id_ = 1;
};

}  // namespace devservice
