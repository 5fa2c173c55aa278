/*
 * Serves the embedded file table to the web view under the page scheme: each request's path is
 * read, percent-decoded and answered from the table under the production policy, or failed as not
 * found. The table reaches the request handler only as the registration's user data, so it must
 * outlive the context.
 */
#include "platform/webview/page_scheme.hpp"

#include <string>

#include "platform/webview/content_policy.hpp"
#include "platform/webview/page_server.hpp"

namespace hub::platform {

namespace {

// Runs for every request on the scheme; `data` is the AssetTable pointer given at registration,
// read here only as const.
void answer(WebKitURISchemeRequest* request, gpointer data) {
    const auto& table = *static_cast<const AssetTable*>(data);
    const char* raw_path = webkit_uri_scheme_request_get_path(request);
    // A request with no path is served as if it asked for the empty path, which resolves to
    // "/index.html".
    auto served =
        serve_request(table, decode_request_path(raw_path ? raw_path : ""), PRODUCTION_POLICY);
    if (!served) {
        GError* error =
            g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, served.error().message.c_str());
        webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
        return;
    }
    // The body moves to the heap so the GBytes can point at it without copying; the free function
    // deletes the string when the last reference to the bytes drops, which may be after this
    // function returns, since the stream and response hold their own references.
    auto* body = new std::string(std::move(served->body));
    GBytes* bytes = g_bytes_new_with_free_func(
        body->data(), body->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, body);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    WebKitURISchemeResponse* response =
        webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
    webkit_uri_scheme_response_set_status(response, 200, nullptr);
    webkit_uri_scheme_response_set_content_type(response, served->media_type.c_str());
    // The media type goes both on the response and in the header set, and the policy header is
    // sent only for HTML pages, the only ones given one.
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Type", served->media_type.c_str());
    if (served->content_security_policy)
        soup_message_headers_append(headers, "Content-Security-Policy",
                                    served->content_security_policy->c_str());
    webkit_uri_scheme_response_set_http_headers(response, headers);
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
    g_bytes_unref(bytes);
}

}  // namespace

void register_page_scheme(WebKitWebContext* context, const AssetTable& table) {
    const std::string scheme(PAGE_SCHEME);
    // No destroy notify is passed, so the context never frees the table; const_cast only satisfies
    // the gpointer parameter.
    webkit_web_context_register_uri_scheme(context, scheme.c_str(), answer,
                                           const_cast<AssetTable*>(&table), nullptr);
    // A secure context, like the https origin the page would otherwise have. Not "local": module
    // scripts from a local scheme fail their CORS check.
    webkit_security_manager_register_uri_scheme_as_secure(
        webkit_web_context_get_security_manager(context), scheme.c_str());
}

}  // namespace hub::platform
