#include "download/body_stream.hpp"

#include <optional>

#include "platform/files/file_ops.hpp"
#include "platform/files/stream_file.hpp"

namespace hub::download {

namespace {

constexpr std::string_view LINK_STOPPED = "The download link stopped working. Try again.";
constexpr std::string_view TOO_LARGE =
    "The download was larger than expected and has been stopped.";
constexpr std::string_view ENDED_EARLY =
    "The download ended early. Check your connection and try again.";

// Receives the reply: refuses a status outside 200..299 before any file exists, then creates
// the partial file and takes each piece through the size test, the hash and the write.
class PartialSink : public http::ReplySink {
  public:
    PartialSink(const std::filesystem::path& partial, std::uint64_t byte_size,
                ProgressEvents& progress)
        : partial_(partial), byte_size_(byte_size), progress_(progress) {}

    bool head(long status) override {
        if (status < 200 || status > 299) return stop(server_error(LINK_STOPPED));
        auto file = platform::StreamFile::create(partial_);
        if (!file)
            return stop(internal_error("could not write to the staging folder: " +
                                       file.error().description));
        file_.emplace(std::move(*file));
        return true;
    }

    bool piece(std::string_view bytes) override {
        received_ += bytes.size();
        // Tested before the piece is hashed or written: nothing beyond the promised size lands.
        if (received_ > byte_size_) return stop(server_error(TOO_LARGE));
        hash_.update(bytes);
        if (auto written = file_->write(bytes); !written)
            return stop(
                internal_error("could not write the download: " + written.error().description));
        progress_.received(received_);
        return true;
    }

    // After the whole body: forced to storage, closed, and as long as promised.
    Result<digest::Sha256Digest> finish() {
        if (auto done = file_->finish(); !done)
            return std::unexpected(
                internal_error("could not finish writing: " + done.error().description));
        file_.reset();
        if (received_ != byte_size_) return std::unexpected(server_error(ENDED_EARLY));
        progress_.complete();
        return hash_.finish();
    }

    const std::optional<HubError>& failure() const { return failure_; }
    void close() { file_.reset(); }

  private:
    bool stop(HubError error) {
        failure_ = std::move(error);
        return false;
    }

    const std::filesystem::path& partial_;
    std::uint64_t byte_size_;
    ProgressEvents& progress_;
    std::optional<platform::StreamFile> file_;
    digest::Sha256 hash_;
    std::uint64_t received_ = 0;
    std::optional<HubError> failure_;
};

Result<digest::Sha256Digest> fetch(const http::HttpClient& client, const std::string& url,
                                   PartialSink& sink) {
    http::HttpRequest request;
    request.url = url;
    auto streamed = client.stream(request, sink);
    if (sink.failure()) return std::unexpected(*sink.failure());
    if (!streamed) return std::unexpected(streamed.error());
    return sink.finish();
}

}  // namespace

Result<digest::Sha256Digest> stream_to_partial(const http::HttpClient& client,
                                               const std::string& url,
                                               const std::filesystem::path& partial,
                                               std::uint64_t byte_size, ProgressEvents& progress) {
    PartialSink sink(partial, byte_size, progress);
    auto digest = fetch(client, url, sink);
    if (!digest) {
        sink.close();
        (void)platform::remove_file(partial);
    }
    return digest;
}

}  // namespace hub::download
