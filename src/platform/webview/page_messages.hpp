#pragma once
// What becomes of one message the page posts to the "ipc" channel, short of the web view itself:
// the text is read, the page's address is held against the application's origin, and the
// command goes to the application's handler, is answered here (the framework's version and
// event commands) or is refused. Main thread only; no GTK.

#include <functional>
#include <string>
#include <string_view>

#include "platform/webview/content_policy.hpp"
#include "platform/webview/event_listeners.hpp"
#include "platform/webview/invoke_reply.hpp"

namespace hub::platform {

// Where the application's page comes from: "zorva://localhost", or the development server.
std::string_view page_origin(PageSource source);

class PageMessages {
  public:
    // Called for every command that is not the framework's own.
    using InvokeHandler =
        std::function<void(std::string cmd, std::string args_json, InvokeReply reply)>;

    PageMessages(PageSource source, std::string package_version);

    void on_invoke(InvokeHandler handler);
    // The listeners the page now shown has registered.
    EventListeners& listeners() { return listeners_; }

    // Handles `text`, posted by the page at `page_uri` (null when the view has none). A text that
    // cannot be read is refused through `sink` at once; any other answer reaches `sink` from the
    // main loop, through an InvokeReply.
    void handle(std::string_view text, const char* page_uri, InvokeReply::Sink sink);

  private:
    std::string_view origin_;
    std::string package_version_;
    InvokeHandler invoke_handler_;
    EventListeners listeners_;
};

}  // namespace hub::platform
