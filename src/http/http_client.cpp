#include "http/http_client.hpp"

#include <curl/curl.h>

#include <array>
#include <mutex>

#include "http/reply_text.hpp"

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

struct EasyFree {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct ListFree {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using EasyPtr = std::unique_ptr<CURL, EasyFree>;
using ListPtr = std::unique_ptr<curl_slist, ListFree>;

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

bool add(ListPtr& list, const std::string& line) {
    curl_slist* grown = curl_slist_append(list.get(), line.c_str());
    if (!grown) return false;
    (void)list.release();
    list.reset(grown);
    return true;
}

// The settings every transfer shares. Fails only when libcurl lacks something they need.
CURLcode apply_settings(CURL* easy, const HttpClientSettings& settings, CURLSH* share) {
    CURLcode rc = CURLE_OK;
    const auto set = [&](CURLoption option, auto value) {
        if (rc == CURLE_OK) rc = curl_easy_setopt(easy, option, value);
    };
    set(CURLOPT_USERAGENT, settings.user_agent.c_str());
    set(CURLOPT_TIMEOUT_MS, static_cast<long>(settings.total_timeout.count()));
    set(CURLOPT_PROTOCOLS_STR, "https");
    set(CURLOPT_REDIR_PROTOCOLS_STR, "https");
    // Never follow a redirect: it could carry the key and the bearer token to another origin.
    set(CURLOPT_FOLLOWLOCATION, 0L);
    set(CURLOPT_NOSIGNAL, 1L);
    if (share) set(CURLOPT_SHARE, share);
    if (!settings.ca_file.empty()) set(CURLOPT_CAINFO, settings.ca_file.c_str());
    return rc;
}

}  // namespace

std::expected<std::shared_ptr<HttpClient>, HttpError> HttpClient::build(
    HttpClientSettings settings) {
    static std::once_flag global;
    static CURLcode global_rc = CURLE_OK;
    std::call_once(global, [] { global_rc = curl_global_init(CURL_GLOBAL_DEFAULT); });
    if (global_rc != CURLE_OK) return std::unexpected(HttpError::builder());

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
    if (apply_settings(probe.get(), settings, nullptr) != CURLE_OK)
        return std::unexpected(HttpError::builder());

    return std::shared_ptr<HttpClient>(new HttpClient(std::move(settings), std::move(shared)));
}

std::optional<std::string> url_host(const std::string& url) {
    CURLU* parsed = curl_url();
    std::optional<std::string> host;
    char* part = nullptr;
    if (parsed && curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK &&
        curl_url_get(parsed, CURLUPART_HOST, &part, 0) == CURLUE_OK) {
        host = std::string(part);
        curl_free(part);
    }
    curl_url_cleanup(parsed);
    if (host && host->empty()) host.reset();
    return host;
}

bool fits_a_header(std::string_view value) {
    for (unsigned char c : value)
        if (c < 0x20 || c == 0x7f) return false;
    return true;
}

HttpClient::HttpClient(HttpClientSettings settings, std::unique_ptr<Shared> shared)
    : settings_(std::move(settings)), shared_(std::move(shared)) {}

HttpClient::~HttpClient() = default;

Result<HttpReply> HttpClient::send(const HttpRequest& request) const {
    EasyPtr easy(curl_easy_init());
    if (!easy) return std::unexpected(hub_error_from_http(HttpError::builder()));
    CURL* h = easy.get();
    char error_buffer[CURL_ERROR_SIZE] = {};
    Sink sink;

    CURLcode rc = apply_settings(h, settings_, shared_->handle);
    ListPtr connect_to;
    for (const auto& entry : settings_.connect_to)
        if (!add(connect_to, entry)) rc = CURLE_OUT_OF_MEMORY;
    ListPtr headers;
    for (const auto& [name, value] : request.headers) {
        // A line break in a value would add a header of its own.
        if (!fits_a_header(name) || !fits_a_header(value))
            return std::unexpected(
                hub_error_from_http(HttpError::builder("header value holds a control character")));
        if (!add(headers, name + ": " + value)) rc = CURLE_OUT_OF_MEMORY;
    }
    // No "Expect: 100-continue" round trip, and no form content type on a bodiless POST.
    if (!add(headers, "Expect:")) rc = CURLE_OUT_OF_MEMORY;
    if (request.method == HttpRequest::Method::Post && !request.body &&
        !add(headers, "Content-Type:"))
        rc = CURLE_OUT_OF_MEMORY;

    const auto set = [&](CURLoption option, auto value) {
        if (rc == CURLE_OK) rc = curl_easy_setopt(h, option, value);
    };
    set(CURLOPT_ERRORBUFFER, error_buffer);
    set(CURLOPT_URL, request.url.c_str());
    if (connect_to) set(CURLOPT_CONNECT_TO, connect_to.get());
    set(CURLOPT_HTTPHEADER, headers.get());
    set(CURLOPT_WRITEFUNCTION, &collect);
    set(CURLOPT_WRITEDATA, &sink);
    if (request.method == HttpRequest::Method::Post) {
        const char* data = request.body ? request.body->data() : "";
        const std::size_t size = request.body ? request.body->size() : 0;
        set(CURLOPT_POST, 1L);
        set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(size));
        set(CURLOPT_POSTFIELDS, data);
    } else {
        set(CURLOPT_HTTPGET, 1L);
    }
    if (rc == CURLE_OK) rc = curl_easy_perform(h);

    if (sink.overflow) return std::unexpected(server_error(UNREADABLE_REPLY_MESSAGE));
    if (rc != CURLE_OK) {
        long os_errno = 0;
        curl_easy_getinfo(h, CURLINFO_OS_ERRNO, &os_errno);
        std::string description = error_buffer[0] ? error_buffer : curl_easy_strerror(rc);
        return std::unexpected(hub_error_from_http(
            HttpError{static_cast<int>(rc), os_errno, std::move(description), request.url}));
    }

    HttpReply reply;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &reply.status);
    const char* content_type = nullptr;
    curl_easy_getinfo(h, CURLINFO_CONTENT_TYPE, &content_type);
    reply.body =
        decode_reply_text(sink.bytes, content_type_charset(content_type ? content_type : ""));
    return reply;
}

}  // namespace hub::http
