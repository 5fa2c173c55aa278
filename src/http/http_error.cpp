/*
 * Sorts an HttpError into what the user is told. Time-outs and connection failures, matched by
 * libcurl code or by the operating system's errno, become Offline, and so do failures while
 * sending. A bad content encoding becomes the unreadable-reply server error. Everything else
 * becomes an internal error that carries the description and the request's address.
 */
#include "http/http_error.hpp"

#include <curl/curl.h>

#include <cerrno>

#include "http/url_parts.hpp"

namespace hub {

// Keeps builder errors on libcurl's failed-init number. That code is in none of the lists below,
// so HttpError::builder() ends as an internal error reading "builder error".
static_assert(HttpError::BUILDER_CODE == CURLE_FAILED_INIT);

namespace {
// The errno check catches a time-out the system reported under another libcurl code, such as a
// receive error with ETIMEDOUT.
bool is_timeout(const HttpError& e) {
    return e.code == CURLE_OPERATION_TIMEDOUT || e.os_errno == ETIMEDOUT;
}

bool is_connect(const HttpError& e) {
    switch (static_cast<CURLcode>(e.code)) {
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_CONNECT:
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ENGINE_NOTFOUND:
        case CURLE_SSL_ENGINE_SETFAILED:
        case CURLE_SSL_ENGINE_INITFAILED:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        case CURLE_SSL_INVALIDCERTSTATUS:
        case CURLE_SSL_CRL_BADFILE:
        case CURLE_SSL_SHUTDOWN_FAILED:
        case CURLE_PROXY:
            return true;
        default:
            return e.os_errno == ECONNREFUSED || e.os_errno == ENETUNREACH ||
                   e.os_errno == EHOSTUNREACH;
    }
}

bool is_decode(const HttpError& e) { return e.code == CURLE_BAD_CONTENT_ENCODING; }

// A connection closed before any reply arrived ("Empty reply from server") failed while sending.
bool is_send(const HttpError& e) {
    return e.code == CURLE_SEND_ERROR || e.code == CURLE_READ_ERROR || e.code == CURLE_GOT_NOTHING;
}
}  // namespace

HubError hub_error_from_http(const HttpError& error) {
    if (is_timeout(error) || is_connect(error))
        return hub_error(ErrorKind::Offline, OFFLINE_MESSAGE);
    if (is_decode(error)) return server_error(UNREADABLE_REPLY_MESSAGE);
    if (is_send(error)) return hub_error(ErrorKind::Offline, OFFLINE_MESSAGE);
    std::string text = error.description;
    if (error.url) {
        text += " for url (";
        text += http::address_for_message(*error.url);
        text += ")";
    }
    return internal_error(std::move(text));
}

}  // namespace hub
