/*
 * Drives one hub-invoke child over pipes: each request is a single JSON line on its standard
 * input, and its standard output is read back as JSON lines while its standard error goes to a
 * file in a temporary directory. Answers carrying an id are filed under that id with their arrival
 * order recorded; any other line is kept apart. AccountTest gives each test a fresh home
 * directory, a keyring session and a development service, and builds Hub instances whose
 * environment points at all three.
 */
#include "account_harness.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "support/child_process.hpp"
#include "support/patience.hpp"
#include "support/temp_dir.hpp"

extern char** environ;

namespace hub::auth_test {

namespace {

using hub::testing::environment_with;
using hub::testing::read_file;
using hub::testing::spawn_process;
using hub::testing::wait_for_exit;

}  // namespace

Hub::Hub(std::map<std::string, std::optional<std::string>> env) {
    err_file_ = err_dir_.path / "stderr";
    int in_pipe[2], out_pipe[2];
    // Close-on-exec keeps these descriptors out of any later process; the child's ends are handed
    // to spawn_process explicitly.
    if (pipe2(in_pipe, O_CLOEXEC) || pipe2(out_pipe, O_CLOEXEC))
        throw std::runtime_error("pipe failed");
    const int err_fd = open(err_file_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    // With SIGPIPE ignored, writing to a child that has exited makes write() fail, which send
    // turns into an exception instead of the signal killing the test process.
    signal(SIGPIPE, SIG_IGN);
    pid_ = spawn_process({HUB_INVOKE_EXE}, environment_with(env), in_pipe[0], out_pipe[1], err_fd);
    // The parent drops its copies of the child's ends so that read_line can see end of file once
    // the child closes its output.
    close(in_pipe[0]);
    close(out_pipe[1]);
    close(err_fd);
    in_ = in_pipe[1];
    out_ = out_pipe[0];
}

Hub::~Hub() {
    if (pid_ > 0) finish();
}

// The id is counted here from 1 and never written into the request, so the first send returns 1
// and the second 2; it pairs with an answer only if the child numbers requests the same way, in
// arrival order.
long Hub::send(const std::string& command, const Json& args) {
    const std::string line = Json{{"cmd", command}, {"args", args}}.dump() + "\n";
    if (write(in_, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
        throw std::runtime_error("hub-invoke stopped reading");
    return ++next_id_;
}

// Complete lines already buffered are returned first; otherwise it waits up to PATIENCE for each
// chunk. Timeout, poll error, end of file or read error give false, and a partial line left in
// buffer_ is then never returned.
bool Hub::read_line(std::string& line) {
    for (;;) {
        const auto nl = buffer_.find('\n');
        if (nl != std::string::npos) {
            line = buffer_.substr(0, nl);
            buffer_.erase(0, nl + 1);
            return true;
        }
        pollfd p{out_, POLLIN, 0};
        const auto limit = std::chrono::milliseconds(hub::testing::PATIENCE).count();
        if (poll(&p, 1, static_cast<int>(limit)) <= 0) return false;
        char chunk[4096];
        const ssize_t n = read(out_, chunk, sizeof chunk);
        if (n <= 0) return false;
        buffer_.append(chunk, static_cast<std::size_t>(n));
    }
}

// Keeps reading until id's answer is stored, filing any other answers met on the way so later
// calls find them without reading. When output stops it records a test failure and returns
// {"missing": id} instead of throwing.
Json Hub::answer(long id) {
    while (!answers_.contains(id)) {
        std::string line;
        if (!read_line(line)) {
            ADD_FAILURE() << "no answer to request " << id << "; stderr: " << err();
            return Json{{"missing", id}};
        }
        // Parsing without exceptions gives a discarded value for a non-JSON line, which is not an
        // object and so lands in other_.
        Json parsed = Json::parse(line, nullptr, false);
        if (parsed.is_object() && parsed.contains("id")) {
            const long got = parsed["id"].get<long>();
            // Removing the id leaves exactly {"ok": ...} or {"reject": ...}, which compares equal
            // to what ok() and rejected() build.
            parsed.erase("id");
            answers_[got] = std::move(parsed);
            answer_order_.push_back(got);
        } else {
            other_.push_back(line);
        }
    }
    return answers_[id];
}

int Hub::finish() {
    // Closing input first lets the child see end of input; the rest of its output is drained,
    // keeping only non-answer lines, before the exit is awaited.
    if (in_ >= 0) close(in_);
    in_ = -1;
    std::string line;
    while (read_line(line)) {
        Json parsed = Json::parse(line, nullptr, false);
        if (!(parsed.is_object() && parsed.contains("id"))) other_.push_back(line);
    }
    if (out_ >= 0) close(out_);
    out_ = -1;
    // -1 when the process has already been finished, as when the destructor runs after an explicit
    // finish().
    const int status = pid_ > 0 ? wait_for_exit(pid_) : -1;
    pid_ = -1;
    return status;
}

std::string Hub::err() const { return read_file(err_file_); }

AccountTest::AccountTest() {
    keyring_ = std::make_unique<Keyring>(home_.path, "test-keyring-password");
    service_ = std::make_unique<devservice_test::DevService>(fs::path(DEVSERVICE_DEFAULT_SEED));
}

AccountTest::AccountTest(const Json& seed, const std::map<std::string, std::string>& files) {
    keyring_ = std::make_unique<Keyring>(home_.path, "test-keyring-password");
    service_ = std::make_unique<devservice_test::DevService>(seed, files);
}

std::unique_ptr<Hub> AccountTest::hub(std::map<std::string, std::optional<std::string>> extra) {
    std::map<std::string, std::optional<std::string>> env{
        {"HOME", home_.path.string()},
        {"XDG_CONFIG_HOME", (home_.path / ".config").string()},
        {"XDG_DATA_HOME", (home_.path / ".local/share").string()},
        {"DBUS_SESSION_BUS_ADDRESS", keyring_->bus_address()},
        {"HUB_DEV_SERVICE_PORT", std::to_string(service_->port())},
        {"https_proxy", std::nullopt},
        {"HTTPS_PROXY", std::nullopt},
        {"all_proxy", std::nullopt},
        {"ALL_PROXY", std::nullopt},
    };
    // An extra entry replaces the default of the same name; nullopt values mark variables to
    // remove, as the proxy variables are here.
    for (auto& [k, v] : extra) env[k] = v;
    return std::make_unique<Hub>(std::move(env));
}

void AccountTest::fault(const Json& spec) {
    // As JSON: a form-encoded body would be cut off at the server's small form limit.
    auto reply = service_->send({.method = "POST",
                                 .url = "/__admin/fault",
                                 .headers = {"Content-Type: application/json"},
                                 .body = spec.dump()});
    ASSERT_EQ(reply.status, 200) << reply.body;
}

void AccountTest::config(const Json& settings) {
    auto reply = service_->admin("POST", "/__admin/config", settings);
    ASSERT_EQ(reply.status, 200) << reply.body;
}

// The log may arrive as an object holding a requests array or as the bare array. Path must match
// exactly and query only as a substring; an empty argument matches every request.
Json AccountTest::requests(const std::string& path, const std::string& query) {
    auto all = Json::parse(service_->admin("GET", "/__admin/requests").body, nullptr, false);
    if (all.is_object() && all.contains("requests")) all = all["requests"];
    Json out = Json::array();
    for (auto& r : all) {
        if (!path.empty() && r.value("path", "") != path) continue;
        if (!query.empty() && r.value("query", "").find(query) == std::string::npos) continue;
        out.push_back(r);
    }
    return out;
}

void AccountTest::clear_requests() { service_->admin("DELETE", "/__admin/requests"); }

Json AccountTest::sign_in_demo(Hub& hub) {
    return hub.call("sign_in", {{"email", DEMO_EMAIL}, {"password", DEMO_PASSWORD}});
}

Json ok(const Json& value) { return Json{{"ok", value}}; }

Json rejected(const std::string& kind, const std::string& message) {
    return Json{{"reject", {{"kind", kind}, {"message", message}}}};
}

}  // namespace hub::auth_test
