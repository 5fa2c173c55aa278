// A small program around the web-view layer: the stand-in page in window "main", an "echo"
// command, events sent from a worker thread, and the single-instance hand-over. Tests drive it.
//
//   --probe FILE              once the page reports "boot", run FILE's script as an async function
//                             in the page, print "PROBE <json result>" and close the window
//   --ready-line              print "READY" once the page reports "boot"
//   --quit-on-second-launch   print "SECOND-LAUNCH(<thread>) <args…> | <cwd>" on a later launch, then
//                             close (<thread> is "main" when the callback ran on the main thread)
//   --fail-setup              let the setup hook fail
//   --report-setup            print "SETUP <names of the child processes>" from the setup hook
//
// Commands: echo (answers its arguments), fail (rejects with its arguments), tick (emits
// "demo://tick" with its arguments from a worker thread, then answers null), ui_log.

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/json_quote.hpp"
#include "platform/assets/embedded_assets.hpp"
#include "platform/single_instance/single_instance.hpp"
#include "platform/webview/web_view_app.hpp"

namespace {

using namespace hub::platform;

struct Options {
    std::string probe_script;
    bool ready_line = false;
    bool quit_on_second_launch = false;
    bool fail_setup = false;
    bool report_setup = false;
};

Options read_options(const std::vector<std::string>& args) {
    Options o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--probe" && i + 1 < args.size()) {
            std::ifstream in(args[++i]);
            std::stringstream buf;
            buf << in.rdbuf();
            o.probe_script = buf.str();
        } else if (args[i] == "--ready-line") {
            o.ready_line = true;
        } else if (args[i] == "--quit-on-second-launch") {
            o.quit_on_second_launch = true;
        } else if (args[i] == "--fail-setup") {
            o.fail_setup = true;
        } else if (args[i] == "--report-setup") {
            o.report_setup = true;
        }
    }
    return o;
}

void say(const std::string& line) {
    std::cout << line << std::endl;
}

// The names of this process's children, from /proc: "(name) state ppid …" in each stat file.
std::string child_process_names() {
    std::string names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string pid = entry.path().filename().string();
        if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream in(entry.path() / "stat");
        std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const auto open = stat.find('('), close = stat.rfind(')');
        if (open == std::string::npos || close == std::string::npos) continue;
        std::istringstream rest(stat.substr(close + 1));
        std::string state;
        long ppid = 0;
        if (rest >> state >> ppid && ppid == ::getpid())
            names += " " + stat.substr(open + 1, close - open - 1);
    }
    return names;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    const Options options = read_options(args);
    WebViewApp* app = nullptr;
    const auto main_thread = std::this_thread::get_id();

    auto claim = acquire_single_instance("app.zorvaworks.hub", args, [&](SecondLaunch launch) {
        std::string line = std::this_thread::get_id() == main_thread ? "SECOND-LAUNCH(main)" : "SECOND-LAUNCH(other)";
        for (const auto& a : launch.args) line += " " + a;
        say(line + " | " + launch.working_directory);
        if (!app) return;
        app->present_main_window();
        if (options.quit_on_second_launch) app->close_main_window();
    });
    if (!claim) {
        std::cerr << "[hub] single instance: " << claim.error().message << "\n";
        return 101;
    }
    if (std::holds_alternative<AlreadyRunning>(*claim)) return 0;

    auto created = WebViewApp::create({.package_version = "0.1.11", .assets = &assets::placeholder_assets()});
    if (!created) {
        std::cerr << "[hub] " << created.error().message << "\n";
        return 101;
    }
    app = created->get();

    bool booted = false;
    app->on_setup([&]() -> std::expected<void, PlatformError> {
        if (options.fail_setup) return std::unexpected(PlatformError{"the demo was told to fail"});
        if (options.report_setup) say("SETUP" + child_process_names());
        return {};
    });
    app->on_invoke([&](std::string cmd, std::string args_json, InvokeReply reply) {
        if (cmd == "echo") {
            reply.resolve(args_json);
        } else if (cmd == "fail") {
            reply.reject(args_json);
        } else if (cmd == "tick") {
            std::thread([app, args_json, reply] {
                app->emit("demo://tick", args_json);
                reply.resolve("null");
            }).detach();
        } else if (cmd == "ui_log") {
            std::cerr << "[ui] " << args_json << "\n";
            reply.resolve("null");
            if (booted) return;
            booted = true;
            if (options.ready_line) say("READY");
            if (!options.probe_script.empty())
                app->evaluate(options.probe_script, [app](std::expected<std::string, PlatformError> result) {
                    say(result ? "PROBE " + *result : "PROBE-ERROR " + result.error().message);
                    app->close_main_window();
                });
        } else {
            reply.reject(hub::json_string("Command " + cmd + " not found"));
        }
    });

    if (auto ran = app->run(); !ran) {
        std::cerr << "Failed to setup app: " << ran.error().message << "\n";
        return 101;
    }
    return 0;
}
