#pragma once
// The body of a download streamed into its partial file: counted, hashed and written piece by
// piece, never more than the ticket's size, forced to storage at the end.

#include <cstdint>
#include <filesystem>
#include <string>

#include "base/hub_error.hpp"
#include "digest/sha256.hpp"
#include "download/progress.hpp"
#include "http/http_client.hpp"

namespace hub::download {

// Blocking. Fetches `url` into `partial` and answers the SHA-256 of exactly `byte_size` bytes.
// On every failure the partial file is deleted before the error is returned.
Result<digest::Sha256Digest> stream_to_partial(const http::HttpClient& client,
                                               const std::string& url,
                                               const std::filesystem::path& partial,
                                               std::uint64_t byte_size, ProgressEvents& progress);

}  // namespace hub::download
