#include "download/body_stream.hpp"

#include <optional>

#include "download/body_pipe.hpp"
#include "platform/files/stream_file.hpp"
#include "runtime/run_blocking.hpp"

namespace hub::download {

namespace {

constexpr std::string_view ENDED_EARLY =
    "The download ended early. Check your connection and try again.";

// The partial file, created once the reply's status has passed (or when the body is empty).
asio::awaitable<Status> open_partial(std::optional<platform::StreamFile>& file,
                                     const std::filesystem::path& partial) {
    auto created =
        co_await runtime::run_blocking([&] { return platform::StreamFile::create(partial); });
    if (!created) co_return std::unexpected(created.error());
    if (!*created)
        co_return std::unexpected(internal_error("could not write to the staging folder: " +
                                                 created->error().description));
    file.emplace(std::move(**created));
    co_return Status{};
}

// One block: hashed here, written on the blocking pool, then its progress events.
asio::awaitable<Status> write_block(platform::StreamFile& file, digest::Sha256& hash,
                                    const BodyBlock& block, ProgressEvents& progress) {
    hash.update(block.bytes);
    auto written = co_await runtime::run_blocking([&] { return file.write(block.bytes); });
    if (!written) co_return std::unexpected(written.error());
    if (!*written)
        co_return std::unexpected(
            internal_error("could not write the download: " + written->error().description));
    for (std::uint64_t received : block.progress) progress.emit(received);
    co_return Status{};
}

}  // namespace

asio::awaitable<Result<digest::Sha256Digest>> stream_to_partial(
    http::TransferEngine& engine, std::shared_ptr<const http::HttpClient> client,
    const std::string& url, const std::filesystem::path& partial, std::uint64_t byte_size,
    ProgressEvents& progress) {
    auto pipe = std::make_shared<BodyPipe>(engine, byte_size, progress);
    http::HttpRequest request;
    request.url = url;
    pipe->attach(engine.start(std::move(client), request, pipe));

    std::optional<platform::StreamFile> file;
    digest::Sha256 hash;
    std::uint64_t written = 0;
    Status ok;
    bool stopping = false;
    // Blocks are taken until the last one even after a failure, so that the transfer has let go
    // of everything before the caller deletes the file.
    for (;;) {
        BodyBlock block = co_await pipe->next();
        if (block.end) {
            if (ok && !*block.end) ok = std::move(*block.end);
            break;
        }
        if (ok && !file) ok = co_await open_partial(file, partial);
        if (ok) ok = co_await write_block(*file, hash, block, progress);
        if (ok)
            written += block.bytes.size();
        else if (!std::exchange(stopping, true))
            pipe->stop();
        pipe->give_back(std::move(block.bytes));
    }
    if (ok && !file) ok = co_await open_partial(file, partial);
    if (!ok) {
        file.reset();
        co_return std::unexpected(ok.error());
    }

    auto done = co_await runtime::run_blocking([&] { return file->finish(); });
    file.reset();
    if (!done) co_return std::unexpected(done.error());
    if (!*done)
        co_return std::unexpected(
            internal_error("could not finish writing: " + done->error().description));
    if (written != byte_size) co_return std::unexpected(server_error(ENDED_EARLY));
    progress.complete();
    co_return hash.finish();
}

}  // namespace hub::download
