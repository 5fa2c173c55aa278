#pragma once
// Development builds only: lets the end-to-end test drive the real page in the real window.
//
// With HUB_TEST_PROBE naming a file (the test makes it a FIFO), the app, once the page has logged
// "[ui/boot] render called", reads that file line by line. Each line is a JSON string holding the
// body of an async function; it runs in the page and its outcome is printed on standard output as
// "PROBE <n> ok <json>" or "PROBE <n> error <json string>", n counting lines from 1.
//
// It also prints "PROBE watchdog looked" once the start-up watchdog has looked (it can say nothing
// after that), and "PROBE mark <json>" with the arguments of each "probe_mark" command, through
// which a page with no working script of the app's (a test's page) says how far it got without
// reporting itself alive. Release builds compile none of this.

#include <memory>
#include <string>
#include <string_view>

#include "platform/webview/web_view_app.hpp"

namespace hub::app {

class TestProbe {
  public:
    // Nothing when HUB_TEST_PROBE is not set.
    static std::unique_ptr<TestProbe> from_environment(platform::WebViewApp& window);

    // Sees every command the page sends; the boot line that says the page rendered starts the
    // probe.
    void observe(std::string_view command, std::string_view args_json);

    // Called once the start-up watchdog has looked, on the thread it ran on.
    void watchdog_looked();

  private:
    TestProbe(platform::WebViewApp& window, std::string path)
        : window_(window), path_(std::move(path)) {}
    void read_steps();

    platform::WebViewApp& window_;
    std::string path_;
    bool started_ = false;
};

}  // namespace hub::app
