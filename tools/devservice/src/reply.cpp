/*
 * Builds the Reply values that handlers return: JSON text, arbitrary text, or a bare status with
 * no body or content type.
 */
#include "reply.hpp"

namespace devservice {

std::string to_text(const Json& value) {
    // Produces compact output, and invalid UTF-8 in strings is replaced instead of making dump
    // throw.
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

Reply json_reply(int status, const Json& body) {
    Reply reply;
    reply.status = status;
    reply.content_type = "application/json; charset=utf-8";
    reply.body = to_text(body);
    return reply;
}

Reply text_reply(int status, std::string body, std::string content_type) {
    Reply reply;
    reply.status = status;
    reply.content_type = std::move(content_type);
    reply.body = std::move(body);
    return reply;
}

Reply empty_reply(int status) {
    Reply reply;
    reply.status = status;
    return reply;
}

}  // namespace devservice
