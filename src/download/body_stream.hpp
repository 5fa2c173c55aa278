#pragma once
// The body of a download streamed into its partial file: received on the transfer engine's
// thread and size-tested there, hashed by the download's task and written on the blocking pool
// block by block while the next bytes arrive, forced to storage at the end.

#include <asio/awaitable.hpp>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "base/hub_error.hpp"
#include "digest/sha256.hpp"
#include "download/progress.hpp"
#include "http/http_client.hpp"
#include "http/transfer_engine.hpp"
#include "runtime/blocking_pool.hpp"

namespace hub::download {

// Fetches `url` into `partial` and answers the SHA-256 of exactly `byte_size` bytes; the bytes
// are written on `blocking`. Holds no thread while it waits for the sender. On failure the
// partial file is closed but not deleted.
asio::awaitable<Result<digest::Sha256Digest>> stream_to_partial(
    http::TransferEngine& engine, runtime::BlockingPool& blocking,
    std::shared_ptr<const http::HttpClient> client, const std::string& url,
    const std::filesystem::path& partial, std::uint64_t byte_size, ProgressEvents& progress);

}  // namespace hub::download
