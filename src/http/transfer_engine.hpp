#pragma once
// Performs every streamed transfer of the process on one thread of its own, through libcurl's
// multi interface: a download that runs for an hour holds no thread of the runtime's pools, and
// any number of them run side by side. What arrives is handed to each transfer's sink on that
// thread; the sink passes it on to its task (runtime/handoff.hpp) and must not block.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

#include "base/hub_error.hpp"
#include "http/http_client.hpp"

namespace hub::http {

// Takes one streamed reply on the transfer thread.
class StreamSink {
  public:
    enum class Take { Taken, Full, Stop };

    virtual ~StreamSink() = default;
    // Once, before the first piece of the body (or at the end when there is none). False stops.
    virtual bool head(long status) = 0;
    // Each piece of the body in order, in the sizes libcurl delivers. Full leaves the piece
    // untaken and holds the transfer back until TransferEngine::resume; it is then offered
    // again. Stop ends the transfer.
    virtual Take piece(std::string_view bytes) = 0;
    // Exactly once, after the transfer has let go of everything: success, or why it ended (a
    // stop by the sink or by TransferEngine::stop reads "the transfer was stopped").
    virtual void ended(Status outcome) = 0;
};

class TransferEngine {
  public:
    using Id = std::uint64_t;

    TransferEngine();
    // Ends the transfers still running (their sinks hear so) and joins the thread.
    ~TransferEngine();
    TransferEngine(const TransferEngine&) = delete;
    TransferEngine& operator=(const TransferEngine&) = delete;

    // Sends `request` on `client`'s settings and connections; the reply goes to `sink`.
    Id start(std::shared_ptr<const HttpClient> client, const HttpRequest& request,
             std::shared_ptr<StreamSink> sink);
    // Lets a transfer its sink held back go on. Any thread.
    void resume(Id id);
    // Ends a transfer early. Any thread.
    void stop(Id id);

  private:
    struct Running;
    struct Command;
    struct Loop;

    void post(Command command);
    // The transfer thread's loop.
    void run();

    std::mutex mutex_;
    std::vector<Command> commands_;
    bool stopping_ = false;
    Id next_id_ = 1;
    std::unique_ptr<Loop> loop_;
    std::thread thread_;
};

}  // namespace hub::http
