#include "download/body_stream.hpp"

#include <optional>

#include "base/try.hpp"
#include "download/body_pipe.hpp"
#include "platform/files/stream_file.hpp"
#include "runtime/blocking_start.hpp"
#include "runtime/run_blocking.hpp"

namespace hub::download {

namespace {

constexpr std::string_view ENDED_EARLY =
    "The download ended early. Check your connection and try again.";

// The partial file, created once the reply's status has passed (or when the body is empty).
asio::awaitable<Status> open_partial(runtime::BlockingPool& blocking,
                                     std::optional<platform::StreamFile>& file,
                                     const std::filesystem::path& partial) {
    auto created = co_await runtime::run_blocking(
        blocking, [&] { return platform::StreamFile::create(partial); });
    platform::FileResult<platform::StreamFile> opened = HUB_CO_TRY(std::move(created));
    if (!opened)
        co_return std::unexpected(
            internal_error("could not write to the staging folder: " + opened.error().description));
    file.emplace(std::move(*opened));
    co_return Status{};
}

// Writes the blocks in order; the first failure ends it.
platform::FileResult<void> write_blocks(platform::StreamFile& file,
                                        const std::deque<BodyBlock>& blocks) {
    for (const BodyBlock& block : blocks) {
        if (block.end) break;
        HUB_TRY(file.write(block.bytes));
    }
    return {};
}

// The blocks that waited: written on the blocking pool in one job while they are hashed here,
// then their progress events.
asio::awaitable<Status> write_blocks(runtime::BlockingPool& blocking, platform::StreamFile& file,
                                     digest::Sha256& hash, const std::deque<BodyBlock>& blocks,
                                     ProgressEvents& progress) {
    auto writing =
        runtime::start_blocking(blocking, [&file, &blocks] { return write_blocks(file, blocks); });
    for (const BodyBlock& block : blocks) hash.update(block.bytes);
    auto writing_result = co_await writing.result();
    const platform::FileResult<void> written = HUB_CO_TRY(std::move(writing_result));
    if (!written)
        co_return std::unexpected(
            internal_error("could not write the download: " + written.error().description));
    for (const BodyBlock& block : blocks)
        for (std::uint64_t received : block.progress) progress.emit(received);
    co_return Status{};
}

}  // namespace

asio::awaitable<Result<digest::Sha256Digest>> stream_to_partial(
    http::TransferEngine& engine, runtime::BlockingPool& blocking,
    std::shared_ptr<const http::HttpClient> client, const std::string& url,
    const std::filesystem::path& partial, std::uint64_t byte_size, ProgressEvents& progress) {
    auto pipe = std::make_shared<BodyPipe>(engine, byte_size, progress);
    http::HttpRequest request;
    request.url = url;
    pipe->attach(engine.start(std::move(client), request, pipe));

    std::optional<platform::StreamFile> file;
    digest::Sha256 hash;
    std::uint64_t written = 0;
    Status ok;
    bool stopping = false;
    bool ended = false;
    // Blocks are taken until the last one even after a failure, so that the transfer has let go
    // of everything before the caller deletes the file.
    while (!ended) {
        std::deque<BodyBlock> blocks = co_await pipe->next();
        const bool has_bytes = !blocks.front().end;
        if (ok && has_bytes && !file) ok = co_await open_partial(blocking, file, partial);
        if (ok && has_bytes) ok = co_await write_blocks(blocking, *file, hash, blocks, progress);
        // The bytes before the end come first, as they arrived.
        if (blocks.back().end) {
            ended = true;
            if (ok && !*blocks.back().end) ok = std::move(*blocks.back().end);
        }
        if (ok) {
            for (const BodyBlock& block : blocks) written += block.bytes.size();
        } else if (!ended && !std::exchange(stopping, true)) {
            pipe->stop();
        }
        pipe->give_back(blocks);
    }
    if (ok && !file) ok = co_await open_partial(blocking, file, partial);
    if (!ok) {
        file.reset();
        co_return std::unexpected(ok.error());
    }

    auto finishing = co_await runtime::run_blocking(blocking, [&] { return file->finish(); });
    file.reset();
    const platform::FileResult<void> finished = HUB_CO_TRY(std::move(finishing));
    if (!finished)
        co_return std::unexpected(
            internal_error("could not finish writing: " + finished.error().description));
    if (written != byte_size) co_return std::unexpected(server_error(ENDED_EARLY));
    progress.complete();
    co_return hash.finish();
}

}  // namespace hub::download
