/*
 * Runs every streamed transfer on one thread that drives a libcurl multi handle. start prepares
 * the request on the caller's thread, takes an id and posts a Start command; resume and stop post
 * commands too, and each post wakes the poll. On each turn, run swaps out the queued commands
 * under the mutex and applies them in order, then lets libcurl work, ends finished transfers and
 * polls for up to POLL_MS. A sink hears head once, then its pieces, then ended exactly once, from
 * begin's failure path or from finish.
 */
#include "http/transfer_engine.hpp"

#include <curl/curl.h>

#include <map>
#include <optional>

#include "http/prepared_transfer.hpp"
#include "http/transfer_settings.hpp"

namespace hub::http {

namespace {
constexpr std::string_view STOPPED = "the transfer was stopped";
constexpr std::string_view CANCELLED = "the transfer was cancelled";
// The longest sleep of the loop: libcurl's silence watch needs a look at least once a second.
constexpr int POLL_MS = 1000;
}  // namespace

struct TransferEngine::Running {
    Id id = 0;
    // Keeps the client alive as long as its prepared transfer, which the client must outlive.
    std::shared_ptr<const HttpClient> client;
    std::unique_ptr<PreparedTransfer> transfer;
    std::shared_ptr<StreamSink> sink;
    bool head_sent = false;
    bool stopped = false;

    // head_sent is set before the call, so the sink hears head once even when it refuses.
    bool send_head() {
        head_sent = true;
        if (!sink->head(transfer->status())) stopped = true;
        return !stopped;
    }

    // libcurl's write callback; the first piece sends the head. Full pauses the transfer and
    // leaves the piece with libcurl, which offers it again after resume; it also holds the stall
    // watch so the wait does not count as silence. Stop or a refused head returns 0, which libcurl
    // ends as a write error, and stopped makes collect report it as a stop.
    static std::size_t deliver(char* data, std::size_t size, std::size_t count, void* user) {
        auto* self = static_cast<Running*>(user);
        const std::size_t n = size * count;
        if (!self->head_sent && !self->send_head()) return 0;
        switch (self->sink->piece(std::string_view(data, n))) {
            case StreamSink::Take::Taken:
                return n;
            case StreamSink::Take::Full:
                self->transfer->hold_stall_watch(true);
                return CURL_WRITEFUNC_PAUSE;
            case StreamSink::Take::Stop:
                break;
        }
        self->stopped = true;
        return 0;  // aborts the transfer
    }
};

struct TransferEngine::Command {
    enum class Kind { Start, Resume, Stop };
    Kind kind;
    Id id;
    std::unique_ptr<Running> running;
};

struct TransferEngine::Loop {
    CURLM* multi = nullptr;
    // Keyed by id, so a resume or stop for a transfer that has already ended, or never began,
    // finds nothing and does nothing.
    std::map<Id, std::unique_ptr<Running>> running;

    Loop() : multi(curl_ready() ? curl_multi_init() : nullptr) {}
    ~Loop() {
        if (multi) curl_multi_cleanup(multi);
    }

    // Lets go of the handle first, then tells the sink.
    void finish(Id id, Status outcome) {
        auto it = running.find(id);
        if (it == running.end()) return;
        // The handle leaves the multi handle before its owner is destroyed. The sink is set aside
        // so that ended runs only after the transfer and its client reference are gone.
        std::unique_ptr<Running> done = std::move(it->second);
        running.erase(it);
        curl_multi_remove_handle(multi, done->transfer->easy());
        std::shared_ptr<StreamSink> sink = std::move(done->sink);
        done.reset();
        sink->ended(std::move(outcome));
    }

    void begin(std::unique_ptr<Running> r) {
        const Id id = r->id;
        PreparedTransfer& t = *r->transfer;
        CURL* easy = t.easy();
        // A failed set-up or a missing multi handle ends the sink here, and the transfer never
        // enters the map.
        if (!t.ready() || !multi) {
            auto sink = std::move(r->sink);
            sink->ended(std::unexpected(
                hub_error_from_http(multi ? t.failure(t.setup_code()) : HttpError::builder())));
            return;
        }
        CURLcode rc = curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Running::deliver);
        if (rc == CURLE_OK) rc = curl_easy_setopt(easy, CURLOPT_WRITEDATA, r.get());
        // CURLOPT_PRIVATE lets collect find this Running from the easy handle that libcurl reports
        // done.
        if (rc == CURLE_OK) rc = curl_easy_setopt(easy, CURLOPT_PRIVATE, r.get());
        // When only the add failed, failure gets CURLE_FAILED_INIT, which replaces the set-up's
        // OK.
        if (rc != CURLE_OK || curl_multi_add_handle(multi, easy) != CURLM_OK) {
            auto sink = std::move(r->sink);
            sink->ended(std::unexpected(
                hub_error_from_http(t.failure(rc != CURLE_OK ? rc : CURLE_FAILED_INIT))));
            return;
        }
        running.emplace(id, std::move(r));
    }

    void resume(Id id) {
        auto it = running.find(id);
        if (it == running.end()) return;
        it->second->transfer->hold_stall_watch(false);
        // May hand the piece held back to the sink at once.
        curl_easy_pause(it->second->transfer->easy(), CURLPAUSE_CONT);
    }

    // Ends the transfers libcurl reports done.
    void collect() {
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
            if (message->msg != CURLMSG_DONE) continue;
            Running* r = nullptr;
            curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &r);
            if (!r) continue;
            const CURLcode rc = message->data.result;
            Status outcome;
            // stopped is checked first because a sink's refusal reaches libcurl as a write error.
            // A reply without a body never called deliver, so its head is sent here; when the sink
            // accepts it, the outcome stays default-constructed.
            if (r->stopped)
                outcome = std::unexpected(internal_error(std::string(STOPPED)));
            else if (rc != CURLE_OK)
                outcome = std::unexpected(hub_error_from_http(r->transfer->failure(rc)));
            else if (!r->head_sent && !r->send_head())
                outcome = std::unexpected(internal_error(std::string(STOPPED)));
            finish(r->id, std::move(outcome));
        }
    }
};

TransferEngine::TransferEngine() = default;

// Commands already queued are still applied after stopping_ is seen. run then ends whatever
// remains as cancelled before the join returns.
TransferEngine::~TransferEngine() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    if (loop_ && loop_->multi) curl_multi_wakeup(loop_->multi);
    if (thread_.joinable()) thread_.join();
}

TransferEngine::Id TransferEngine::start(std::shared_ptr<const HttpClient> client,
                                         const HttpRequest& request,
                                         std::shared_ptr<StreamSink> sink) {
    auto running = std::make_unique<Running>();
    running->transfer = client->prepare(request);
    running->client = std::move(client);
    running->sink = std::move(sink);
    Id id = 0;
    {
        std::lock_guard lock(mutex_);
        id = next_id_++;
        running->id = id;
        // The thread starts with the first transfer.
        if (!loop_) {
            // Creating both under the mutex means that concurrent first starts make only one loop
            // and one thread.
            loop_ = std::make_unique<Loop>();
            thread_ = std::thread([this] { run(); });
        }
    }
    post(Command{Command::Kind::Start, id, std::move(running)});
    return id;
}

void TransferEngine::resume(Id id) { post(Command{Command::Kind::Resume, id, nullptr}); }

void TransferEngine::stop(Id id) { post(Command{Command::Kind::Stop, id, nullptr}); }

void TransferEngine::post(Command command) {
    CURLM* multi = nullptr;
    {
        std::lock_guard lock(mutex_);
        commands_.push_back(std::move(command));
        if (loop_) multi = loop_->multi;
    }
    // Wakes the thread outside the lock. Before the first start there is no loop, so the command
    // just waits in the queue for the thread.
    if (multi) curl_multi_wakeup(multi);
}

void TransferEngine::run() {
    Loop& loop = *loop_;
    for (;;) {
        std::vector<Command> commands;
        bool stopping = false;
        {
            std::lock_guard lock(mutex_);
            commands.swap(commands_);
            stopping = stopping_;
        }
        for (Command& command : commands) {
            switch (command.kind) {
                case Command::Kind::Start:
                    loop.begin(std::move(command.running));
                    break;
                case Command::Kind::Resume:
                    loop.resume(command.id);
                    break;
                case Command::Kind::Stop:
                    loop.finish(command.id, std::unexpected(internal_error(std::string(STOPPED))));
                    break;
            }
        }
        if (stopping) break;
        if (!loop.multi) {
            // Without a multi handle every start has already failed; wait for the next command.
            std::this_thread::sleep_for(std::chrono::milliseconds(POLL_MS));
            continue;
        }
        int active = 0;
        // perform runs the callbacks and collect ends what has finished. The poll then sleeps
        // until a socket is ready, a wakeup arrives or POLL_MS passes.
        curl_multi_perform(loop.multi, &active);
        loop.collect();
        curl_multi_poll(loop.multi, nullptr, 0, POLL_MS, nullptr);
    }
    // Reached only after stopping. Each transfer left, including one begun in this last turn, ends
    // as cancelled.
    while (!loop.running.empty())
        loop.finish(loop.running.begin()->first,
                    std::unexpected(internal_error(std::string(CANCELLED))));
}

}  // namespace hub::http
