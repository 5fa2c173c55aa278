// A 1 GB download from the stand-in service over loopback TLS: the download body's transfer
// (count, SHA-256, write, force to storage) through the transfer engine and the runtime, as
// downloads run, against `curl -o` of the same link in the same run (also followed by
// `sync FILE`, since a download must reach storage). Each run times curl and ours back to back,
// so both see the same load. Prints the medians, their ratios and how much this process's
// resident set grew during the transfer (it must stay flat). The machine's disk and other load
// make single runs noisy: the median of N.
//
//   download_bench [megabytes] [runs]

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <asio/co_spawn.hpp>
#include <asio/use_future.hpp>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "download/body_stream.hpp"
#include "download/download_client.hpp"
#include "download/progress.hpp"
#include "http/transfer_engine.hpp"
#include "runtime/runtime.hpp"
#include "support/desktop_stand_in.hpp"
#include "support/temp_dir.hpp"

// posix_spawnp takes an environment, and passing this gives each child this process's own.
extern char** environ;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using Json = nlohmann::json;

namespace {

// Never looked up by name: curl and the client both map it through connect_to to the loopback
// port.
constexpr const char* HOST = "zrvhub-devstandin-000000.invalid";
constexpr const char* ORIGIN = "https://zrvhub-devstandin-000000.invalid";
constexpr const char* API_KEY = "sb_publishable_devstandinkey000000000000000000";

// A value of /proc/self/status in KiB.
long status_kib(const char* key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0) return std::stol(line.substr(std::string(key).size()));
    return -1;
}

// Resets the peak resident size so that VmHWM measures from here.
void reset_peak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// args is a copy taken by value, so data() gives mutable strings that outlive the spawn.
// posix_spawnp searches PATH. Returns -1 when the spawn fails.
pid_t spawn(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
    return pid;
}

int wait_for(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    // A child ended by a signal reports 128, which every caller treats as failure.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

// Seed 7 makes the file the same on every run. Writing each block's index into its first word
// makes blocks differ. The size is megabytes × 1 MiB, so 1024 gives 1 GiB.
void write_release(const fs::path& file, std::size_t megabytes) {
    std::mt19937_64 random(7);
    std::vector<std::uint64_t> block(1024 * 1024 / 8);
    for (auto& word : block) word = random();
    std::ofstream out(file, std::ios::binary);
    for (std::size_t i = 0; i < megabytes; ++i) {
        block[0] = i;  // no two blocks alike
        out.write(reinterpret_cast<const char*>(block.data()),
                  static_cast<std::streamsize>(block.size() * 8));
    }
}

// Stops the stand-in on every way out.
struct Running {
    pid_t pid;
    ~Running() {
        if (pid <= 0) return;
        kill(pid, SIGTERM);
        wait_for(pid);
    }
};

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Sorts a copy; an even count averages the two middle values, so {1, 2, 3, 4} gives 2.5.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    const std::size_t megabytes = argc > 1 ? std::stoul(argv[1]) : 1024;
    // atoi gives 0 for non-numbers, so runs is at least 1 and median never sees an empty vector.
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    hub::testing::TempDir dir;
    fs::create_directories(dir / "files");
    write_release(dir / "files" / "big.zip", megabytes);
    // One account, one product whose windows artifact is big.zip under files_dir, and a purchase
    // linking them, so the download request below is granted.
    const Json seed = {
        {"origin", ORIGIN},
        {"files_dir", "files"},
        {"settings", {{"link_ttl", 86400}}},
        {"accounts", {{{"email", "bench@zorvaworks.test"}, {"password", "bench-password-1"}}}},
        {"products",
         {{{"slug", "big"},
           {"name", "Big"},
           {"kind", "instrument"},
           {"latest_version", "1.0.0"},
           {"artifacts", {{"windows", {{"file", "big.zip"}}}}}}}},
        {"purchases", {{{"email", "bench@zorvaworks.test"}, {"product_slug", "big"}}}}};
    std::ofstream(dir / "seed.json") << seed.dump(2);

    // Port 0 lets the service choose a free port and write it to the port file, which main polls
    // for.
    const pid_t service =
        spawn({DEVSERVICE_EXE, "--seed", (dir / "seed.json").string(), "--tls-dir",
               DEVSERVICE_TLS_DIR, "--port", "0", "--port-file", (dir / "port").string()});
    const Running running{service};
    if (service <= 0) return 1;
    while (!fs::exists(dir / "port")) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    int port = 0;
    std::ifstream(dir / "port") >> port;
    const std::string connect_to = std::string(HOST) + ":443:127.0.0.1:" + std::to_string(port);

    // The download client exactly as downloads build it, pointed at the stand-in.
    auto settings = hub::download::download_client_settings();
    if (!settings) return 1;
    // Only the CA file and the address mapping differ from the settings downloads use.
    settings->ca_file = DEVSERVICE_TLS_DIR "/ca.pem";
    settings->connect_to = {connect_to};
    auto client = hub::http::HttpClient::build(*settings);
    if (!client) return 1;

    hub::http::HttpRequest sign_in{
        hub::http::HttpRequest::Method::Post,
        std::string(ORIGIN) + "/auth/v1/token?grant_type=password",
        {{"apikey", API_KEY}, {"Content-Type", "application/json"}},
        R"({"email":"bench@zorvaworks.test","password":"bench-password-1"})"};
    auto token_reply = (*client)->send(sign_in);
    if (!token_reply) return 1;
    // The sign-in reply's access_token becomes the bearer token for the download request.
    const std::string token = Json::parse(token_reply->body)["access_token"];
    hub::http::HttpRequest ticket_request{hub::http::HttpRequest::Method::Post,
                                          std::string(ORIGIN) + "/functions/v1/download",
                                          {{"apikey", API_KEY},
                                           {"Authorization", "Bearer " + token},
                                           {"Content-Type", "application/json"}},
                                          R"({"platform":"windows","product_slug":"big"})"};
    auto ticket_reply = (*client)->send(ticket_request);
    if (!ticket_reply || ticket_reply->status != 200) return 1;
    const Json ticket = Json::parse(ticket_reply->body);
    const std::string url = ticket["url"];
    const std::uint64_t size = ticket["byte_size"];
    // Decimal megabytes, the unit of every MB/s figure printed.
    const double mb = static_cast<double>(size) / 1e6;

    // The runtime and the engine are made once and shared by every run.
    hub::runtime::Runtime runtime;
    hub::http::TransferEngine engine;
    std::vector<double> ours, curl, curl_synced;
    long rss_growth = 0;
    for (int run = 0; run < runs; ++run) {
        const fs::path curl_out = dir / "curl.out";
        auto start = Clock::now();
        const int curl_status =
            wait_for(spawn({"curl", "-sS", "-o", curl_out.string(), "--cacert",
                            DEVSERVICE_TLS_DIR "/ca.pem", "--connect-to", connect_to, url}));
        const double curl_seconds = seconds_since(start);
        curl.push_back(curl_seconds);
        if (curl_status != 0) return 1;
        // Like for like: the same file forced to storage, as a download must be.
        start = Clock::now();
        // The sync time is added to curl's time for the synced figure only.
        if (wait_for(spawn({"sync", curl_out.string()})) != 0) return 1;
        curl_synced.push_back(curl_seconds + seconds_since(start));
        fs::remove(curl_out);

        hub::testing::DesktopStandIn app;
        hub::download::ProgressEvents progress(app, "big", size, false);
        const fs::path partial = dir / "big.1.0.partial";
        // After the reset, VmHWM minus the RSS read here is the transfer's peak growth in KiB.
        reset_peak();
        const long rss_before = status_kib("VmRSS:");
        start = Clock::now();
        // use_future makes get() block until the coroutine ends and return its digest result.
        auto digest =
            asio::co_spawn(runtime.executor(),
                           hub::download::stream_to_partial(engine, runtime.blocking_pool(),
                                                            *client, url, partial, size, progress),
                           asio::use_future)
                .get();
        const double our_seconds = seconds_since(start);
        ours.push_back(our_seconds);
        rss_growth = std::max(rss_growth, status_kib("VmHWM:") - rss_before);
        // Removed before the hash check, so the file is gone even when the run fails.
        fs::remove(partial);
        if (!digest || hub::digest::digest_hex(*digest) != ticket["sha256"]) {
            std::fprintf(stderr, "download failed: %s\n",
                         digest ? "hash differs" : digest.error().message.c_str());
            return 1;
        }
        std::printf("run %d: ours %.2f s, curl %.2f s, %zu progress events\n", run + 1, our_seconds,
                    curl_seconds, app.events.size());
    }

    // Each median is taken on its own, so the ratios compare medians, not paired runs.
    const double our_median = median(ours), curl_median = median(curl);
    const double synced_median = median(curl_synced);
    std::printf("download of %.0f MB over loopback TLS, median of %d\n", mb, runs);
    std::printf("  ours (hash + write + fsync): %8.1f MB/s\n", mb / our_median);
    std::printf("  curl -o:                     %8.1f MB/s\n", mb / curl_median);
    std::printf("  curl -o, then sync FILE:     %8.1f MB/s\n", mb / synced_median);
    // Equals our throughput over curl's: curl 2.0 s and ours 2.2 s give 0.91.
    std::printf("  ratio ours/curl:             %8.2f (goal >= 0.90)\n", curl_median / our_median);
    std::printf("  ratio ours/(curl + sync):    %8.2f\n", synced_median / our_median);
    // KiB over 1024 is MiB, so 32768 KiB prints as 32.0.
    std::printf("  resident growth:             %8.1f MB (goal < 32 MB)\n", rss_growth / 1024.0);
    return 0;
}
