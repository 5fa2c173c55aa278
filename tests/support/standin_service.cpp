/*
 * Runs the devservice executable as a child process for one test and talks to it over HTTPS. Each
 * constructor writes or names the seed before start() spawns the server on port 0, reads the
 * chosen port from its first stdout line and checks it against the port file. Every request goes
 * through send(), which sends the origin host to that loopback port and verifies the server
 * against the build's CA. stop() is the only place the child is reaped; restart() and the
 * destructor call it and expect exit status 0.
 */
#include "support/standin_service.hpp"

#include <openssl/evp.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <random>
#include <stdexcept>

#include "support/patience.hpp"

// Passed to posix_spawn so the server inherits this process's current environment, including
// variables a test has just changed.
extern char** environ;

namespace devservice_test {
namespace fs = std::filesystem;
namespace {

// The CA and certificate that the build made with make-ca.sh.
fs::path tls_dir() { return DEVSERVICE_TLS_DIR; }

// The libcurl write callback appends each chunk to the std::string given as CURLOPT_WRITEDATA and
// reports every byte as consumed; returning fewer would make libcurl abort the transfer.
std::size_t collect(char* data, std::size_t size, std::size_t count, void* out) {
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

// Creates missing parent folders and replaces any existing file; a failed flush throws rather than
// leaving the server a partial seed.
void write_file(const fs::path& path, const std::string& content) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
    if (!out.flush()) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace

TempDir::TempDir() {
    std::string pattern = (fs::temp_directory_path() / "devservice-test-XXXXXX").string();
    // mkdtemp replaces the trailing XXXXXX inside the string's own buffer, so pattern then names
    // the folder it created.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    fs::remove_all(path, ignored);
}

// Parsed without a callback and with exceptions off, so a body that is not JSON gives a discarded
// value, to be tested with is_discarded(), instead of throwing.
Json HttpReply::json() const { return Json::parse(body, nullptr, false); }

DevService::DevService(const Json& seed, const std::map<std::string, std::string>& files)
    : DevService(seed, files, fs::path()) {}

DevService::DevService(const Json& seed, const std::map<std::string, std::string>& files,
                       const fs::path& state_file)
    : seed_file_(dir_.path / "seed.json"), state_file_(state_file) {
    // The release files go under files/ beside seed.json, the folder name the shared seed gives as
    // files_dir; this constructor passes no --files flag.
    for (const auto& [name, content] : files) write_file(dir_.path / "files" / name, content);
    write_file(seed_file_, seed.dump(2));
    start();
}

DevService::DevService(const fs::path& seed_file, const fs::path& files_dir)
    : seed_file_(seed_file), files_dir_(files_dir) {
    start();
}

void DevService::restart() {
    if (pid_ > 0) {
        // The new start() reuses the same folder, seed and state file but gets a fresh port.
        EXPECT_EQ(stop(), 0) << "devservice did not stop cleanly on SIGTERM";
    }
    start();
}

void DevService::start() {
    int out[2];
    if (pipe(out) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's stdout becomes the pipe's write end, and the child drops the read end, so only
    // the parent reads the listening line.
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::string port_file = (dir_.path / "port").string();
    std::string seed = seed_file_.string();
    std::string tls = tls_dir().string();
    std::vector<std::string> args = {DEVSERVICE_EXE, "--seed", seed,          "--tls-dir", tls,
                                     "--port",       "0",      "--port-file", port_file};
    if (!files_dir_.empty()) {
        args.push_back("--files");
        args.push_back(files_dir_.string());
    }
    if (!state_file_.empty()) {
        args.push_back("--state");
        args.push_back(state_file_.string());
    }
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    int spawned = posix_spawn(&pid_, DEVSERVICE_EXE, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its write end; otherwise fgets below would never see EOF if the server
    // died before printing.
    close(out[1]);
    if (spawned != 0) {
        close(out[0]);
        throw std::runtime_error("cannot start devservice");
    }
    // The first line says where it listens; EOF means it died first.
    FILE* stream = fdopen(out[0], "r");
    std::array<char, 256> line{};
    bool got = std::fgets(line.data(), line.size(), stream) != nullptr;
    std::fclose(stream);
    if (!got || std::sscanf(line.data(), "devservice listening on 127.0.0.1:%d", &port_) != 1) {
        stop();
        throw std::runtime_error("devservice did not start: " + std::string(line.data()));
    }
    std::ifstream written(port_file);
    int from_file = 0;
    written >> from_file;
    // Both channels must report the same port, so a port file left over from an earlier start is
    // caught.
    if (from_file != port_) throw std::runtime_error("port file disagrees with the listening line");
}

DevService::~DevService() {
    if (pid_ > 0) {
        EXPECT_EQ(stop(), 0) << "devservice did not stop cleanly on SIGTERM";
    }
}

int DevService::stop() {
    if (pid_ <= 0) return -1;
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    // waitpid blocks until the child exits; a death by signal maps as a shell does, so SIGKILL (9)
    // gives 137. Resetting pid_ makes later calls return -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

int DevService::held_when(int count) const {
    int held = -1;
    // Polls until the reported count equals count or PATIENCE runs out; the last value seen is
    // returned, -1 when the reply had no "held" field.
    hub::testing::eventually([&] {
        held = admin("GET", "/__admin/held").json().value("held", -1);
        return held == count;
    });
    return held;
}

HttpReply DevService::send(const HttpRequest& request) const {
    HttpReply reply;
    CURL* curl = curl_easy_init();
    std::string url =
        request.url.starts_with("https://") ? request.url : std::string(ORIGIN) + request.url;
    // CONNECT_TO sends connections for HOST:443 to the loopback port while the URL keeps the host
    // name, so TLS checks the certificate against HOST using the CA file below.
    std::string connect_to = std::string(HOST) + ":443:127.0.0.1:" + std::to_string(port_);
    curl_slist* connect = curl_slist_append(nullptr, connect_to.c_str());
    curl_slist* headers = nullptr;
    for (const std::string& header : request.headers)
        headers = curl_slist_append(headers, header.c_str());
    std::string ca = (tls_dir() / "ca.pem").string();
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_CONNECT_TO, connect);
    curl_easy_setopt(curl, CURLOPT_CAINFO, ca.c_str());
    // Only https is allowed, and proxy variables in the environment cannot divert requests from
    // the local server.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, request.timeout_ms);
    if (request.body) {
        // libcurl keeps this pointer without copying, which works because request outlives
        // curl_easy_perform; the explicit size lets bodies hold NUL bytes.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body->data());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(request.body->size()));
    }
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply.body);
    // reply.curl holds the transport result; status stays 0 when no HTTP response arrived.
    reply.curl = curl_easy_perform(curl);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply.status);
    curl_slist_free_all(headers);
    curl_slist_free_all(connect);
    curl_easy_cleanup(curl);
    return reply;
}

HttpReply DevService::get(const std::string& path, const std::string& token) const {
    HttpRequest request{.url = path, .headers = {std::string("apikey: ") + API_KEY}};
    if (!token.empty()) request.headers.push_back("Authorization: Bearer " + token);
    return send(request);
}

HttpReply DevService::post_json(const std::string& path, const Json& body,
                                const std::string& token) const {
    HttpRequest request{
        .method = "POST",
        .url = path,
        .headers = {std::string("apikey: ") + API_KEY, "Content-Type: application/json"},
        .body = body.dump()};
    if (!token.empty()) request.headers.push_back("Authorization: Bearer " + token);
    return send(request);
}

HttpReply DevService::admin(const std::string& method, const std::string& path,
                            const Json& body) const {
    // Admin requests carry no API key and send a body only when one other than null is given.
    HttpRequest request{.method = method, .url = path};
    if (!body.is_null()) request.body = body.dump();
    return send(request);
}

Json DevService::sign_in(const std::string& email, const std::string& password) const {
    // Uses the password grant; a status other than 200 fails the test, but the parsed reply is
    // still returned.
    HttpReply reply =
        post_json("/auth/v1/token?grant_type=password", {{"email", email}, {"password", password}});
    EXPECT_EQ(reply.status, 200) << reply.body;
    return reply.json();
}

Json test_seed() {
    // The Windows download size of 4096 given for zeta matches the 4096 bytes that test_files()
    // writes as zeta.zip.
    return Json::parse(R"({
    "files_dir": "files",
    "accounts": [
      {"email": "buyer@zorvaworks.test", "password": "buyer-password-1", "full_name": "Bea Buyer"},
      {"email": "other@zorvaworks.test", "password": "other-password-1"},
      {"email": "unconfirmed@zorvaworks.test", "password": "unconfirmed-password-1", "confirmed": false}
    ],
    "products": [
      {"slug": "zeta", "name": "Zeta Synth", "kind": "instrument", "latest_version": "3.1.0",
       "released_at": "2025-04-01T00:00:00Z", "release_notes_md": "- Faster",
       "download_sizes": {"windows": 4096, "macos": 5000},
       "artifacts": {"windows": {"file": "zeta.zip", "file_name": "Zeta-3.1.0.zip"}}},
      {"slug": "alpha", "name": "Alpha Drums", "kind": "expansion", "latest_version": "1.0.0",
       "artifacts": {"windows": {"file": "alpha.zip"}}},
      {"slug": "velmar", "name": "Velmar", "kind": "instrument", "latest_version": "1.4.0",
       "artifacts": {"windows": {"file": "velmar.zip", "file_name": "Velmar-1.4.0-Windows.zip"}},
       "factory_library": {"content_slug": "velmar_factory", "version": "1.2.0", "file": "velmar_factory.zip"}},
      {"slug": "mute", "name": "Muted Keys", "kind": "expansion"}
    ],
    "purchases": [
      {"email": "buyer@zorvaworks.test", "product_slug": "zeta"},
      {"email": "buyer@zorvaworks.test", "product_slug": "velmar"},
      {"email": "buyer@zorvaworks.test", "product_slug": "mute"},
      {"email": "buyer@zorvaworks.test", "product_slug": "alpha", "status": "pending"},
      {"email": "other@zorvaworks.test", "product_slug": "alpha"}
    ],
    "update_feed": {"version": "0.2.0", "notes": "New things", "platforms": {}}
  })");
}

std::map<std::string, std::string> test_files() {
    return {{"zeta.zip", sample_bytes(4096, 1)},
            {"alpha.zip", sample_bytes(3000, 2)},
            {"velmar.zip", sample_bytes(700000, 3)},
            {"velmar_factory.zip", sample_bytes(200000, 4)}};
}

std::string sample_bytes(std::size_t size, unsigned seed) {
    // std::mt19937 is fully specified by the standard, so one seed yields the same bytes on every
    // platform; each byte is the low 8 bits of one draw.
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(random() & 0xff);
    return bytes;
}

}  // namespace devservice_test
