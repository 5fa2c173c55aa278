#pragma once
// The one HTTPS client for the hosted service: a user agent, a total time-out per request,
// https only, no redirects (so the key and the bearer token never reach another origin), and
// reply bodies read whole into memory up to a cap (send(), which blocks: run it on the blocking
// pool), or set up for a TransferEngine that streams them (prepare()).

#include <chrono>
#include <cstddef>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/hub_error.hpp"
#include "http/http_error.hpp"

namespace hub::http {

inline constexpr std::size_t MAX_REPLY_BYTES = 1024 * 1024;

struct HttpRequest {
    enum class Method { Get, Post };
    Method method = Method::Get;
    std::string url;
    std::vector<std::pair<std::string, std::string>> headers;
    // A POST's body; a POST without one sends an empty body and no content type.
    std::optional<std::string> body;
};

struct HttpReply {
    long status = 0;
    // Decoded by the charset the reply declares (UTF-8 when none); malformed bytes replaced.
    std::string body;
};

struct HttpClientSettings {
    std::string user_agent;
    std::chrono::milliseconds total_timeout{0};
    // Trust anchors in place of the system's; empty for the system's.
    std::string ca_file;
    // libcurl CONNECT_TO entries ("host:port:connect-host:connect-port").
    std::vector<std::string> connect_to;
    // Longest wait for the connection; zero for libcurl's own.
    std::chrono::milliseconds connect_timeout{0};
    // A transfer that receives nothing for this long fails as a time-out; zero for no limit.
    std::chrono::seconds stall_timeout{0};
    // Bodies are handed over exactly as sent: a content encoding is never undone.
    bool raw_body = false;
    // The largest piece a transfer receives at once; zero for libcurl's own (16 KiB).
    std::size_t receive_buffer_bytes = 0;
};

class PreparedTransfer;

// Whether `value` may stand in a request header: no control characters (CR and LF above all).
bool fits_a_header(std::string_view value);

class HttpClient {
  public:
    // Builds the shared connection state; a client that cannot be built gives the client's error.
    [[nodiscard]] static std::expected<std::shared_ptr<HttpClient>, HttpError> build(
        HttpClientSettings settings);
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Sends one request and reads the whole reply. Any status is a reply; a transfer that fails
    // is mapped by hub_error_from_http, a reply over MAX_REPLY_BYTES is unreadable.
    [[nodiscard]] Result<HttpReply> send(const HttpRequest& request) const;

    // One request set up on this client's settings and shared connections, not yet sent. The
    // client must outlive it.
    std::unique_ptr<PreparedTransfer> prepare(const HttpRequest& request) const;

  private:
    struct Shared;
    explicit HttpClient(HttpClientSettings settings, std::unique_ptr<Shared> shared);

    HttpClientSettings settings_;
    std::unique_ptr<Shared> shared_;
};

}  // namespace hub::http
