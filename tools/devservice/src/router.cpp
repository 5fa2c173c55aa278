/*
 * Sends every request on an httplib server through one handler. Admin paths go straight to the
 * admin handler. All others are logged, may take one fault, and are dispatched by method and path
 * through a fixed route table with an API key check. The reply is written plainly or through a
 * content provider that can slow, hold, pad, corrupt or cut the body. The log, faults, stopper and
 * state all live in the shared Service.
 */
#include "router.hpp"

#include <openssl/ssl.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <vector>

#include "gateway.hpp"
#include "routes.hpp"
#include "service.hpp"

namespace devservice {
namespace {

// The first entry whose method and pattern match wins. Entries with needs_api_key false are served
// without the key check.
struct Route {
    const char* method;
    const char* path;  // a trailing "*" matches any rest
    bool needs_api_key;
    Handler handler;
};

constexpr Route ROUTES[] = {
    {"POST", "/auth/v1/token", true, handle_token},
    {"POST", "/auth/v1/logout", true, handle_logout},
    {"POST", "/rest/v1/rpc/*", true, handle_rest_rpc},
    {"GET", "/rest/v1/*", true, handle_rest_table},
    {"POST", "/functions/v1/download", true, handle_download_ticket},
    {"GET", "/storage/v1/object/sign/*", false, handle_signed_object},
    {"GET", "/storage/v1/object/public/*", false, handle_public_object},
};

bool matches(std::string_view pattern, std::string_view path) {
    if (pattern.ends_with('*')) {
        pattern.remove_suffix(1);
        return path.starts_with(pattern) && path.size() > pattern.size();
    }
    return pattern == path;
}

// The key is checked only after a route matches, so unknown paths get the 404 without a key check.
Reply dispatch(Service& service, const httplib::Request& request) {
    // HEAD is answered as GET without the body, as the gateway does.
    std::string method = request.method == "HEAD" ? "GET" : request.method;
    for (const Route& route : ROUTES) {
        if (route.method != method || !matches(route.path, request.path)) continue;
        if (route.needs_api_key) {
            if (auto refusal = check_api_key(request, service.state.seed().api_key))
                return *refusal;
        }
        return route.handler(service, request);
    }
    return json_reply(404, {{"message", "no Route matched with those values"}});
}

// The body source of a reply written piece by piece.
struct BodyStream {
    // Bytes of an in-memory reply; unused when file is set.
    std::string body;
    std::unique_ptr<std::ifstream> file;
    std::uint64_t real_size = 0;  // bytes of the real body; filler follows up to the limit
    std::uint64_t limit = 0;      // bytes sent before the connection is dropped
    std::optional<std::uint64_t> corrupt_at;
    std::vector<char> piece;
    // Where the file's read position stands after the last read, so consecutive pieces need no
    // seek.
    std::uint64_t file_position = 0;
    // Largest piece written per call; a fault's chunk_bytes replaces it.
    std::uint64_t chunk = 65536;
    std::int64_t chunk_delay_ms = 0;
    std::vector<std::uint64_t> hold_at;  // the hold points not yet passed, ascending
    // Points at the Service's stopper, which is used for both chunk delays and holds.
    Stopper* stopper = nullptr;
};

void write_reply(Reply reply, const std::optional<Fault>& fault, Service& service,
                 httplib::Response& response) {
    response.status = reply.status;
    for (const auto& [name, value] : reply.headers) response.set_header(name, value);
    // Any of these fields means the body must go through the provider. A fault that sets none of
    // them leaves an in-memory reply to be written plainly.
    bool shaped = fault && (fault->cut_after_bytes || fault->chunk_delay_ms > 0 ||
                            fault->extra_bytes > 0 || fault->corrupt_at || !fault->hold_at.empty());
    // An empty body with no content type leaves the response without content.
    if (!reply.file && !shaped) {
        if (!reply.body.empty() || !reply.content_type.empty())
            response.set_content(reply.body, reply.content_type);
        return;
    }
    // Shared, so every copy of the provider lambda reads and advances the same state across calls.
    auto stream = std::make_shared<BodyStream>();
    // The announced length counts the filler: a 1000-byte body with extra_bytes 200 announces
    // 1200.
    std::uint64_t size = reply.body_size() + (fault ? fault->extra_bytes : 0);
    stream->real_size = reply.body_size();
    if (fault) stream->corrupt_at = fault->corrupt_at;
    if (reply.file) {
        stream->file = std::make_unique<std::ifstream>(*reply.file, std::ios::binary);
    } else {
        stream->body = std::move(reply.body);
    }
    // With cut_after_bytes 500 and size 1200, the limit is 500 and cut is true. A cut at or past
    // 1200 sends the whole body, and cut stays false.
    stream->limit =
        fault && fault->cut_after_bytes ? std::min(*fault->cut_after_bytes, size) : size;
    if (fault) {
        stream->chunk = fault->chunk_bytes;
        stream->chunk_delay_ms = fault->chunk_delay_ms;
        stream->hold_at = fault->hold_at;
    }
    stream->stopper = &service.stopper;
    bool cut = fault && fault->cut_after_bytes && *fault->cut_after_bytes < size;
    std::string type = reply.content_type.empty() ? "application/octet-stream" : reply.content_type;
    response.set_content_provider(
        size, type, [stream, cut](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
            if (offset >= stream->limit) return !cut;  // false drops the connection mid-body
            // No delay comes before the first piece. When sleep_ms returns false, the connection
            // is dropped.
            if (offset > 0 && stream->chunk_delay_ms > 0 &&
                !stream->stopper->sleep_ms(stream->chunk_delay_ms)) {
                return false;
            }
            std::uint64_t until = stream->limit;
            auto& holds = stream->hold_at;
            // Every hold point at or before this offset blocks in hold() once and is then removed.
            // A false return from hold() drops the connection.
            while (!holds.empty() && holds.front() <= offset) {
                if (!stream->stopper->hold()) return false;
                holds.erase(holds.begin());
            }
            // A piece ends at the next hold point, so the hold falls on that exact byte. With
            // hold_at {100}, the first piece is bytes 0 to 99, and the hold comes before byte 100
            // is sent.
            if (!holds.empty()) until = std::min(until, holds.front());
            std::size_t n = static_cast<std::size_t>(
                std::min<std::uint64_t>({length, stream->chunk, until - offset}));
            // One buffer per reply, read straight from disk: large files never sit in memory.
            std::vector<char>& piece = stream->piece;
            piece.resize(n);
            // Bytes below real_size come from the file or the body; the rest of the piece is
            // filled with 'x'.
            std::size_t real = offset < stream->real_size
                                   ? static_cast<std::size_t>(
                                         std::min<std::uint64_t>(n, stream->real_size - offset))
                                   : 0;
            if (real > 0 && stream->file) {
                // Seeks only when httplib asks for an offset other than where the last read ended.
                if (stream->file_position != offset)
                    stream->file->seekg(static_cast<std::streamoff>(offset));
                stream->file->read(piece.data(), static_cast<std::streamsize>(real));
                // A short read drops the connection instead of sending filler in place of file
                // bytes.
                if (static_cast<std::size_t>(stream->file->gcount()) != real) return false;
                stream->file_position = offset + real;
            } else if (real > 0) {
                std::copy_n(stream->body.data() + offset, real, piece.data());
            }
            std::fill(piece.begin() + static_cast<std::ptrdiff_t>(real), piece.end(), 'x');
            // corrupt_at may fall in real bytes or in filler. The one byte at that offset is XORed
            // with 0x5a in whichever piece holds it.
            if (stream->corrupt_at && *stream->corrupt_at >= offset &&
                *stream->corrupt_at < offset + n) {
                piece[static_cast<std::size_t>(*stream->corrupt_at - offset)] ^= 0x5a;
            }
            return sink.write(piece.data(), n);
        });
}

// Shuts the request's connection down before anything is written: the client sees it closed
// right after sending its request.
void drop_connection(const httplib::Request& request) {
    if (request.ssl) shutdown(SSL_get_fd(request.ssl), SHUT_RDWR);
}

void log_line(bool verbose, const httplib::Request& request, const httplib::Response& response) {
    if (!verbose) return;
    std::fprintf(stderr, "[devservice] %s %s -> %d\n", request.method.c_str(),
                 request.target.c_str(), response.status);
}

}  // namespace

// Admin paths skip both logging and faults. Every other request is logged first, and then at most
// one matching fault is taken. That fault's delay, drop, status and shaping apply in that order.
void install_routes(httplib::Server& server, Service& service, bool verbose) {
    auto handle = [&service, verbose](const httplib::Request& request,
                                      httplib::Response& response) {
        if (request.path.starts_with("/__admin/")) {
            write_reply(handle_admin(service, request), std::nullopt, service, response);
            return;
        }
        service.log.record(request);
        std::optional<Fault> fault =
            service.faults.take(request.method, request.path, raw_query(request));
        // If the delay's sleep returns false, the reply is a bare 503 with no body.
        if (fault && fault->delay_ms > 0 && !service.stopper.sleep_ms(fault->delay_ms)) {
            response.status = 503;
            return;
        }
        if (fault && fault->drop_before_reply) {
            drop_connection(request);
            return;
        }
        // A fault with a status replaces the handler's reply entirely. Otherwise the handler runs,
        // and the fault's other fields are merged into its reply.
        Reply reply = fault && fault->status ? fault_reply(*fault) : dispatch(service, request);
        if (fault && !fault->status) merge_into_reply(*fault, reply);
        write_reply(std::move(reply), fault, service, response);
    };
    // One catch-all pattern per method sends every request into handle, and the actual routing
    // happens in dispatch.
    const char* ANY = ".*";
    server.Get(ANY, handle);
    server.Post(ANY, handle);
    server.Put(ANY, handle);
    server.Patch(ANY, handle);
    server.Delete(ANY, handle);
    server.Options(ANY, handle);
    // A request without Content-Length or Transfer-Encoding has no body; httplib
    // would otherwise wait for the connection to close before routing it.
    server.set_pre_routing_handler(
        [handle](const httplib::Request& request, httplib::Response& response) {
            // Returning Handled skips httplib's own routing, so handle runs only once for these
            // requests.
            if (request.method == "GET" || request.method == "HEAD" ||
                request.has_header("Content-Length") || request.has_header("Transfer-Encoding")) {
                return httplib::Server::HandlerResponse::Unhandled;
            }
            handle(request, response);
            return httplib::Server::HandlerResponse::Handled;
        });
    // The logger is called for each answered request but prints only when verbose.
    server.set_logger(
        [verbose](const httplib::Request& request, const httplib::Response& response) {
            log_line(verbose, request, response);
        });
}

}  // namespace devservice
