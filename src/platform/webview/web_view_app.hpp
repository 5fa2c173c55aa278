#pragma once
// Window "main" with the front end in a web view: serves the embedded files under the page's
// policy, carries commands from the page to the program and events back, and gates the
// framework's own commands. Nothing above this header knows GTK or WebKit.
//
// Threads: create, on_*, present_main_window, evaluate and run belong to the main thread;
// emit and InvokeReply work from any thread.

#include <expected>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "platform/assets/asset_table.hpp"
#include "platform/platform_error.hpp"
#include "platform/webview/content_policy.hpp"
#include "platform/webview/invoke_reply.hpp"
#include "platform/webview/page_messages.hpp"

namespace hub::platform {

struct WebViewConfig {
    std::string title = "ZORVA Hub";
    int width = 1040;
    int height = 720;
    std::string package_version;         // the answer of "plugin:app|version"
    const AssetTable* assets = nullptr;  // required for PageSource::Embedded
    // The window's icon: 16 × 16 pixels in RGBA byte order (1,024 bytes); none when empty.
    std::span<const unsigned char> icon_rgba_16{};
    PageSource source = build_page_source();
};

class WebViewApp {
  public:
    // Called on the main thread for every command that is not the framework's own.
    using InvokeHandler = PageMessages::InvokeHandler;
    // Runs once on the main thread after window "main" exists and its page has started loading,
    // before the page can invoke a command.
    using SetupHook = std::function<std::expected<void, PlatformError>()>;

    // Opens the display; fails when there is none.
    [[nodiscard]] static std::expected<std::unique_ptr<WebViewApp>, PlatformError> create(
        WebViewConfig config);
    ~WebViewApp();
    WebViewApp(const WebViewApp&) = delete;
    WebViewApp& operator=(const WebViewApp&) = delete;

    void on_invoke(InvokeHandler handler);
    void on_setup(SetupHook hook);

    // Delivers an event to the listeners the page registered for it; `payload_json` is one JSON
    // value. Nothing is queued for listeners that do not exist yet.
    void emit(std::string event, std::string payload_json);

    // Brings window "main" forward: leaves the minimised state, shows it, gives it the focus.
    void present_main_window();

    // Closes window "main", which ends run().
    void close_main_window();

    // Runs `function_body` as an async function in the page and hands back its result as JSON.
    void evaluate(std::string function_body,
                  std::function<void(std::expected<std::string, PlatformError>)> done);

    // Creates window "main", starts loading the page, runs the setup hook and runs the main loop
    // until the window is closed. The error is a failure to create the window or of the setup hook
    // ("error encountered during setup hook: " and its message).
    [[nodiscard]] std::expected<void, PlatformError> run();

    struct Core;

  private:
    explicit WebViewApp(std::shared_ptr<Core> core);
    std::shared_ptr<Core> core_;
};

}  // namespace hub::platform
