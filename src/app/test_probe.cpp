/*
 * Lets an end-to-end test drive the page. observe sees each command, and the first ui_log carrying
 * the render-called boot line starts a detached reader. The reader takes one JSON-string script
 * per line from the probe file and posts each to the main thread to run in the window. Each
 * outcome is printed, numbered, on standard output.
 */
#include "app/test_probe.hpp"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "platform/main_loop/main_thread.hpp"
#include "records/json_value.hpp"
#include "records/json_writer.hpp"

namespace hub::app {

namespace {

using hub::json_string;

// The line goes out in one write and is flushed at once, so a test reading the pipe sees it
// without waiting on the buffer.
void print_line(const std::string& line) {
    const std::string text = line + "\n";
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

bool is_render_called(std::string_view args_json) {
    auto args = records::parse_value(args_json);
    if (!args) return false;
    const auto* level = args->find("level");
    const auto* message = args->find("message");
    return level && message && level->as_string() && message->as_string() &&
           *level->as_string() == "boot" && *message->as_string() == "render called";
}

}  // namespace

std::unique_ptr<TestProbe> TestProbe::from_environment(platform::WebViewApp& window) {
    const char* path = std::getenv("HUB_TEST_PROBE");
    // An empty value counts the same as an unset one.
    if (!path || !*path) return nullptr;
    return std::unique_ptr<TestProbe>(new TestProbe(window, path));
}

void TestProbe::observe(std::string_view command, std::string_view args_json) {
    if (command == "probe_mark") print_line("PROBE mark " + std::string(args_json));
    // probe_mark is printed even before the probe starts. started_ keeps a repeated boot line from
    // starting a second reader.
    if (started_ || command != "ui_log" || !is_render_called(args_json)) return;
    started_ = true;
    // Opening a FIFO blocks until the test opens its end, so the steps are read on a thread of
    // their own; the process ends with the window and takes the thread with it.
    std::thread([this] { read_steps(); }).detach();
}

void TestProbe::watchdog_looked() { print_line("PROBE watchdog looked"); }

void TestProbe::read_steps() {
    std::ifstream steps(path_);
    std::string line;
    for (long n = 1; std::getline(steps, line); ++n) {
        auto body = records::parse_value(line);
        if (!body || !body->as_string()) {
            print_line("PROBE " + std::to_string(n) + " error " +
                       json_string("a step is one JSON string"));
            continue;
        }
        // The script must be evaluated on the main thread. n is captured so outcomes that finish
        // out of order still carry their own line number.
        platform::post_to_main_thread([this, n, script = *body->as_string()] {
            window_.evaluate(
                script, [n](std::expected<std::string, platform::PlatformError> outcome) {
                    const std::string prefix = "PROBE " + std::to_string(n);
                    print_line(outcome ? prefix + " ok " + *outcome
                                       : prefix + " error " + json_string(outcome.error().message));
                });
        });
    }
}

}  // namespace hub::app
