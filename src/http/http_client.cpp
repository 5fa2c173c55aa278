#include "http/http_client.hpp"

#include <curl/curl.h>

#include <array>
#include <mutex>

#include "http/prepared_transfer.hpp"
#include "http/reply_text.hpp"
#include "http/transfer_settings.hpp"
#include "http/url_parts.hpp"

namespace hub::http {

// Connections, TLS sessions and DNS answers shared between the transfers of one client.
struct HttpClient::Shared {
    CURLSH* handle = nullptr;
    std::array<std::mutex, CURL_LOCK_DATA_LAST> locks;

    ~Shared() {
        if (handle) curl_share_cleanup(handle);
    }
    static void lock(CURL*, curl_lock_data data, curl_lock_access, void* self) {
        static_cast<Shared*>(self)->locks[data].lock();
    }
    static void unlock(CURL*, curl_lock_data data, void* self) {
        static_cast<Shared*>(self)->locks[data].unlock();
    }
};

namespace {

struct Sink {
    std::string bytes;
    bool overflow = false;
};

std::size_t collect(char* data, std::size_t size, std::size_t count, void* user) {
    auto* sink = static_cast<Sink*>(user);
    const std::size_t n = size * count;
    if (sink->bytes.size() + n > MAX_REPLY_BYTES) {
        sink->overflow = true;
        return 0;  // aborts the transfer
    }
    sink->bytes.append(data, n);
    return n;
}

}  // namespace

std::expected<std::shared_ptr<HttpClient>, HttpError> HttpClient::build(
    HttpClientSettings settings) {
    if (!curl_ready()) return std::unexpected(HttpError::builder());

    auto shared = std::make_unique<Shared>();
    shared->handle = curl_share_init();
    if (!shared->handle) return std::unexpected(HttpError::builder());
    CURLSHcode sc = curl_share_setopt(shared->handle, CURLSHOPT_LOCKFUNC, &Shared::lock);
    if (sc == CURLSHE_OK)
        sc = curl_share_setopt(shared->handle, CURLSHOPT_UNLOCKFUNC, &Shared::unlock);
    if (sc == CURLSHE_OK) sc = curl_share_setopt(shared->handle, CURLSHOPT_USERDATA, shared.get());
    for (auto data : {CURL_LOCK_DATA_DNS, CURL_LOCK_DATA_SSL_SESSION, CURL_LOCK_DATA_CONNECT})
        if (sc == CURLSHE_OK) sc = curl_share_setopt(shared->handle, CURLSHOPT_SHARE, data);
    if (sc != CURLSHE_OK) return std::unexpected(HttpError::builder());

    // A trial handle proves that this libcurl accepts every setting before anything is sent.
    EasyPtr probe(curl_easy_init());
    if (!probe) return std::unexpected(HttpError::builder());
    if (apply_transfer_settings(probe.get(), settings, nullptr) != CURLE_OK)
        return std::unexpected(HttpError::builder());

    return std::shared_ptr<HttpClient>(new HttpClient(std::move(settings), std::move(shared)));
}

bool fits_a_header(std::string_view value) {
    for (unsigned char c : value)
        if (c < 0x20 || c == 0x7f) return false;
    return true;
}

HttpClient::HttpClient(HttpClientSettings settings, std::unique_ptr<Shared> shared)
    : settings_(std::move(settings)), shared_(std::move(shared)) {}

HttpClient::~HttpClient() = default;

namespace {

// One transfer's handle with everything it points at, set up but not yet performed.
// Ends a transfer that has received nothing for the stall time-out. libcurl's own low-speed
// limit averages over a window, so a slow trickle and a silence of the same length differ.
struct StallWatch {
    std::chrono::seconds limit{0};
    curl_off_t received = 0;
    std::chrono::steady_clock::time_point last_data = std::chrono::steady_clock::now();
    bool stalled = false;
    // Held back by its own receiver: waiting for our disk is no silence of the sender.
    bool held = false;

    // libcurl calls this at least once a second, also while nothing arrives.
    static int check(void* self, curl_off_t, curl_off_t dlnow, curl_off_t, curl_off_t) {
        auto* watch = static_cast<StallWatch*>(self);
        const auto now = std::chrono::steady_clock::now();
        if (dlnow != watch->received || watch->held) {
            watch->received = dlnow;
            watch->last_data = now;
            return 0;
        }
        if (now - watch->last_data < watch->limit) return 0;
        watch->stalled = true;
        return 1;  // aborts the transfer
    }
};

struct Transfer {
    explicit Transfer(CURL* handle) : easy(handle) {}
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;

    EasyPtr easy;
    ListPtr connect_to;
    ListPtr headers;
    AddressPtr address;
    char error_buffer[CURL_ERROR_SIZE] = {};
    CURLcode rc = CURLE_OK;
    StallWatch stall;
    // A header value that would smuggle a header of its own; nothing is sent.
    bool unsafe_header = false;

    template <class V>
    void set(CURLoption option, V value) {
        if (rc == CURLE_OK) rc = curl_easy_setopt(easy.get(), option, value);
    }

    // The transfer's failure as libcurl reports it.
    HttpError failure(const std::string& url) const {
        if (unsafe_header) return HttpError::builder("header value holds a control character");
        if (stall.stalled)
            return HttpError{
                static_cast<int>(CURLE_OPERATION_TIMEDOUT), 0,
                "no data received for " + std::to_string(stall.limit.count()) + " seconds", url};
        long os_errno = 0;
        curl_easy_getinfo(easy.get(), CURLINFO_OS_ERRNO, &os_errno);
        std::string description = error_buffer[0] ? error_buffer : curl_easy_strerror(rc);
        return HttpError{static_cast<int>(rc), os_errno, std::move(description), url};
    }
};

void prepare_transfer(Transfer& t, const HttpRequest& request, const HttpClientSettings& settings,
                      CURLSH* share) {
    t.rc = static_cast<CURLcode>(apply_transfer_settings(t.easy.get(), settings, share));
    if (t.rc == CURLE_OK)
        t.rc = static_cast<CURLcode>(apply_connect_to(t.easy.get(), settings, t.connect_to));
    for (const auto& [name, value] : request.headers) {
        // A line break in a value would add a header of its own.
        if (!fits_a_header(name) || !fits_a_header(value)) {
            t.unsafe_header = true;
            t.rc = CURLE_BAD_FUNCTION_ARGUMENT;
        }
        if (!append_line(t.headers, name + ": " + value)) t.rc = CURLE_OUT_OF_MEMORY;
    }
    // No "Expect: 100-continue" round trip, and no form content type on a bodiless POST.
    if (!append_line(t.headers, "Expect:")) t.rc = CURLE_OUT_OF_MEMORY;
    if (request.method == HttpRequest::Method::Post && !request.body &&
        !append_line(t.headers, "Content-Type:"))
        t.rc = CURLE_OUT_OF_MEMORY;

    t.set(CURLOPT_ERRORBUFFER, t.error_buffer);
    if (settings.stall_timeout.count() > 0) {
        t.stall.limit = settings.stall_timeout;
        t.set(CURLOPT_XFERINFOFUNCTION, &StallWatch::check);
        t.set(CURLOPT_XFERINFODATA, &t.stall);
        t.set(CURLOPT_NOPROGRESS, 0L);
    }
    if (t.rc == CURLE_OK)
        t.rc = static_cast<CURLcode>(apply_address(t.easy.get(), request.url, t.address));
    t.set(CURLOPT_HTTPHEADER, t.headers.get());
    if (request.method == HttpRequest::Method::Post) {
        const char* data = request.body ? request.body->data() : "";
        const std::size_t size = request.body ? request.body->size() : 0;
        t.set(CURLOPT_POST, 1L);
        t.set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(size));
        t.set(CURLOPT_POSTFIELDS, data);
    } else {
        t.set(CURLOPT_HTTPGET, 1L);
    }
}

long response_status(CURL* easy) {
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    return status;
}

}  // namespace

Result<HttpReply> HttpClient::send(const HttpRequest& request) const {
    Transfer t(curl_easy_init());
    if (!t.easy) return std::unexpected(hub_error_from_http(HttpError::builder()));
    Sink sink;
    prepare_transfer(t, request, settings_, shared_->handle);
    t.set(CURLOPT_WRITEFUNCTION, &collect);
    t.set(CURLOPT_WRITEDATA, &sink);
    if (t.rc == CURLE_OK) t.rc = curl_easy_perform(t.easy.get());

    if (sink.overflow) return std::unexpected(server_error(UNREADABLE_REPLY_MESSAGE));
    if (t.rc != CURLE_OK) return std::unexpected(hub_error_from_http(t.failure(request.url)));

    HttpReply reply;
    reply.status = response_status(t.easy.get());
    const char* content_type = nullptr;
    curl_easy_getinfo(t.easy.get(), CURLINFO_CONTENT_TYPE, &content_type);
    reply.body =
        decode_reply_text(sink.bytes, content_type_charset(content_type ? content_type : ""));
    return reply;
}

struct PreparedTransfer::Parts {
    explicit Parts(CURL* handle) : transfer(handle) {}
    Transfer transfer;
    // The handle points into it (a POST's body).
    HttpRequest request;
};

PreparedTransfer::PreparedTransfer(std::unique_ptr<Parts> parts) : parts_(std::move(parts)) {}
PreparedTransfer::~PreparedTransfer() = default;
void* PreparedTransfer::easy() const { return parts_->transfer.easy.get(); }
bool PreparedTransfer::ready() const { return parts_->transfer.rc == CURLE_OK; }
int PreparedTransfer::setup_code() const { return static_cast<int>(parts_->transfer.rc); }
long PreparedTransfer::status() const { return response_status(parts_->transfer.easy.get()); }

HttpError PreparedTransfer::failure(int code) const {
    // The set-up's own failure stays what it was; a transfer's code replaces the OK.
    Transfer& t = parts_->transfer;
    if (t.rc == CURLE_OK) t.rc = static_cast<CURLcode>(code);
    return t.failure(parts_->request.url);
}

void PreparedTransfer::hold_stall_watch(bool held) { parts_->transfer.stall.held = held; }

std::unique_ptr<PreparedTransfer> HttpClient::prepare(const HttpRequest& request) const {
    CURL* easy = curl_ready() ? curl_easy_init() : nullptr;
    auto parts = std::make_unique<PreparedTransfer::Parts>(easy);
    parts->request = request;
    if (!easy) {
        parts->transfer.rc = CURLE_FAILED_INIT;
    } else {
        prepare_transfer(parts->transfer, parts->request, settings_, shared_->handle);
    }
    return std::unique_ptr<PreparedTransfer>(new PreparedTransfer(std::move(parts)));
}

}  // namespace hub::http
