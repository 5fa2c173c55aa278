#pragma once
// One GET whose reply body is kept as raw bytes (never decoded as text), up to a cap: for files
// such as an installer, which are checked byte for byte afterwards. The failure is the client's
// own description, for callers that report it in their own words. Blocks: run it on the blocking
// pool.

#include <cstddef>
#include <expected>
#include <string>

#include "http/http_client.hpp"
#include "http/http_error.hpp"

namespace hub::http {

struct FetchedBytes {
    long status = 0;
    std::string bytes;
};

[[nodiscard]] std::expected<FetchedBytes, HttpError> fetch_bytes(const HttpClientSettings& settings,
                                                                 const std::string& url,
                                                                 std::size_t max_bytes);

}  // namespace hub::http
