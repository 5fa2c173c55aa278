/*
 * Gives each message the page posts one reply through its sink. A message that does not parse goes
 * straight to the sink. Otherwise an InvokeReply is made and the page URI is checked against this
 * instance's origin. The command's route then decides whether it goes to the application's
 * handler, is answered here from the version or the listener table, or is refused.
 */
#include "platform/webview/page_messages.hpp"

#include "base/json_quote.hpp"
#include "platform/webview/bridge_message.hpp"
#include "platform/webview/permission_gate.hpp"

namespace hub::platform {

namespace {

bool within_origin(const char* uri, std::string_view origin) {
    std::string_view u = uri ? uri : "";
    return u.starts_with(origin) && (u.size() == origin.size() || u[origin.size()] == '/');
}

}  // namespace

std::string_view page_origin(PageSource source) {
    if (source == PageSource::DevServer)
        return std::string_view(DEV_SERVER_URL).substr(0, DEV_SERVER_URL.size() - 1);
    return PAGE_ORIGIN;
}

PageMessages::PageMessages(PageSource source, std::string package_version)
    : origin_(page_origin(source)), package_version_(std::move(package_version)) {}

void PageMessages::on_invoke(InvokeHandler handler) { invoke_handler_ = std::move(handler); }

void PageMessages::handle(std::string_view text, const char* page_uri, InvokeReply::Sink sink) {
    auto message = parse_ipc_message(text);
    if (!message) {
        // Before a name is known there is no InvokeReply, so the parse error goes straight to the
        // sink as a JSON string.
        sink(false, json_string(message.error()));
        return;
    }
    InvokeReply reply(message->cmd, std::move(sink));
    // Commands are served to the application's own page only.
    if (!within_origin(page_uri, origin_)) {
        reply.reject(json_string(not_allowed_text(message->cmd)));
        return;
    }
    switch (route_command(message->cmd)) {
        case CommandRoute::Own:
            // Without a handler the reply goes away unanswered, which the page hears about.
            if (invoke_handler_)
                invoke_handler_(std::move(message->cmd), std::move(message->args_json),
                                std::move(reply));
            return;
        case CommandRoute::AppVersion:
            reply.resolve(json_string(package_version_));
            return;
        case CommandRoute::EventListen: {
            auto args = parse_listen_args(message->args_json);
            if (!args) {
                reply.reject(json_string(args.error()));
                return;
            }
            // The result is the new listener id as a bare JSON number, such as 3.
            reply.resolve(std::to_string(listeners_.listen(std::move(args->event), args->handler)));
            return;
        }
        case CommandRoute::EventUnlisten: {
            auto args = parse_unlisten_args(message->args_json);
            if (!args) {
                reply.reject(json_string(args.error()));
                return;
            }
            listeners_.unlisten(args->event, args->event_id);
            // Answers null whether or not a listener was removed.
            reply.resolve("null");
            return;
        }
        case CommandRoute::Refused:
            reply.reject(json_string(not_allowed_text(message->cmd)));
            return;
    }
}

}  // namespace hub::platform
