// hub-invoke: runs the application's dispatcher and command table without a window.
//
//   hub-invoke [--pick PATH | --pick-cancel] < requests
//
// Each input line is one JSON object, {"cmd": name, "args": {...}} or {"cmd": name, "bytes":
// "..."}. Each answer is one output line, {"id": n, "ok": value} or {"id": n, "reject": value},
// where n counts input lines from 1; events arrive as {"event": name, "payload": value}, opened
// addresses and revealed paths as {"opened": ...} and {"revealed": ...}. Diagnostics go to standard
// error as in the application. The driver exits once every answer has been written.

#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

#include "headless_services.hpp"
#include "hub/build_config.hpp"
#include "line_writer.hpp"
#include "records/json_writer.hpp"
#include "runtime/runtime.hpp"
#include "shell/dispatcher.hpp"
#include "shell/setup.hpp"

namespace {

using namespace hub;
using hub::json_string;

class LineResponder : public shell::Responder {
  public:
    LineResponder(invoke::LineWriter& out, long id) : out_(out), id_(id) { out_.expect_answer(); }
    ~LineResponder() override {
        // A call dropped unanswered must not keep the driver waiting.
        if (!done_) send("reject", "\"Command ended without an answer\"");
    }
    void resolve(std::string json) override { send("ok", json); }
    void reject(std::string json_value) override { send("reject", json_value); }

  private:
    void send(std::string_view key, std::string_view value) {
        if (done_) return;
        done_ = true;
        std::string line;
        records::JsonWriter w(line);
        w.begin_object();
        w.key("id");
        w.signed_number(id_);
        w.key(key);
        w.raw(value);
        w.end_object();
        out_.write(line);
        out_.answered();
    }

    invoke::LineWriter& out_;
    long id_;
    bool done_ = false;
};

// Turns one request line into an invocation; a malformed line is refused at once.
void handle_line(const std::string& line, long id, invoke::LineWriter& out,
                 shell::Dispatcher& dispatcher) {
    auto responder = std::make_shared<LineResponder>(out, id);
    auto request = records::parse_value(line);
    if (!request || !request->as_object()) {
        responder->reject(
            json_string("invalid request line: " +
                        (request ? std::string("not an object") : request.error().text())));
        return;
    }
    const auto* cmd = request->find("cmd");
    if (!cmd || !cmd->as_string()) {
        responder->reject(json_string("invalid request line: \"cmd\" must be a string"));
        return;
    }
    shell::Payload payload;
    if (const auto* bytes = request->find("bytes")) {
        payload.is_bytes = true;
        (void)bytes;
    } else if (const auto* args = request->find("args")) {
        payload.json = *args;
    } else {
        payload.json.data = records::JsonObject{};
    }
    dispatcher.dispatch_invoke({*cmd->as_string(), std::move(payload), responder});
}

}  // namespace

int main(int argc, char** argv) {
    std::optional<std::filesystem::path> pick;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--pick" && i + 1 < argc) {
            pick = argv[++i];
        } else if (arg == "--pick-cancel") {
            pick.reset();
        } else {
            std::fprintf(stderr, "usage: hub-invoke [--pick PATH | --pick-cancel] < requests\n");
            return 2;
        }
    }

    invoke::LineWriter out;
    runtime::Runtime runtime;
    shell::SharedValues shared;
    invoke::HeadlessServices services(out, pick, build::PACKAGE_VERSION);
    shell::Dispatcher dispatcher(shared, services, runtime);

    shell::SetupOptions setup;
    setup.start_watchdog = false;
    setup.on_fatal = shell::exit_setup_failed;
    shell::setup_app(shared, services, runtime, setup);

    std::string line;
    long id = 0;
    while (std::getline(std::cin, line)) {
        ++id;
        handle_line(line, id, out, dispatcher);
    }
    out.wait_for_answers();
    runtime.shutdown();
    return 0;
}
