// devservice: the hosted service's stand-in on 127.0.0.1 over HTTPS.
#include <httplib.h>
#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include "atomic_file.hpp"
#include "cli.hpp"
#include "router.hpp"
#include "seed.hpp"
#include "service.hpp"

#ifndef DEVSERVICE_DEFAULT_SEED
// Used when the build defines no path; a relative name resolves against the working directory.
#define DEVSERVICE_DEFAULT_SEED "seed.json"
#endif

namespace fs = std::filesystem;
using namespace devservice;

namespace {

// Delays scripted past a client's time-out hold a worker each; keep plenty.
constexpr std::size_t WORKER_THREADS = 64;

// Only warns, so a seed with absent files still starts. A missing release file later turns
// download tickets into 500 replies.
void warn_about_missing_files(const Seed& seed) {
    for (const SeedProduct& product : seed.products) {
        auto check = [&](const Artifact& artifact) {
            if (!fs::is_regular_file(artifact.file)) {
                std::fprintf(stderr, "[devservice] warning: release file of %s not found: %s\n",
                             product.slug.c_str(), artifact.file.string().c_str());
            }
        };
        for (const auto& [platform, artifact] : product.artifacts) check(artifact);
        if (product.factory_library) check(*product.factory_library);
    }
    auto check_file = [](const std::string& what, const fs::path& file) {
        if (!fs::is_regular_file(file))
            std::fprintf(stderr, "[devservice] warning: %s not found: %s\n", what.c_str(),
                         file.string().c_str());
    };
    for (const auto& [object, file] : seed.public_objects)
        check_file("public object " + object, file);
    for (const auto& file : seed.feed_files) check_file("signature of the update feed", file);
}

}  // namespace

// Runs in a fixed order: options, seed, signal mask, state file, TLS server, bind, port file, then
// listen. It exits with 2 for bad usage, 1 for any setup failure, and 0 after a signal or a clean
// stop.
int main(int argc, char** argv) {
    auto options = parse_options(argc, argv, DEVSERVICE_DEFAULT_SEED);
    if (!options) {
        std::fprintf(stderr, "devservice: %s\n%s", options.error().c_str(), USAGE);
        return 2;
    }
    if (options->help) {
        std::fputs(USAGE, stdout);
        return 0;
    }
    auto seed = load_seed(options->seed, options->files_dir);
    if (!seed) {
        std::fprintf(stderr, "devservice: %s\n", seed.error().c_str());
        return 1;
    }
    warn_about_missing_files(*seed);

    // Signals are taken by one thread with sigwait; every other thread,
    // including the server's workers, inherits the blocked mask.
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGTERM);
    sigaddset(&stop_signals, SIGINT);
    // Must come before any thread is created, the signal thread and the pool workers included.
    // They inherit the mask, so only sigwait receives SIGTERM and SIGINT.
    pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
    // Without this, a write to a client that has closed the connection would end the process with
    // SIGPIPE.
    signal(SIGPIPE, SIG_IGN);

    Service service(std::move(*seed));
    // If the state file cannot be used, startup stops with exit 1.
    if (options->state_file) {
        if (auto kept = service.state.keep_in(*options->state_file); !kept) {
            std::fprintf(stderr, "devservice: %s\n", kept.error().c_str());
            return 1;
        }
    }
    fs::path cert = options->tls_dir / "server.pem";
    fs::path key = options->tls_dir / "server.key";
    httplib::SSLServer server(cert.c_str(), key.c_str());
    if (!server.is_valid()) {
        std::fprintf(stderr, "devservice: cannot load %s and %s\n", cert.c_str(), key.c_str());
        return 1;
    }
    // The server builds its worker pool through this factory, and the pool size bounds how many
    // requests run at once.
    server.new_task_queue = [] { return new httplib::ThreadPool(WORKER_THREADS); };
    install_routes(server, service, options->verbose);

    int port = options->port;
    if (port == 0) {
        // Returns the port the system chose; a non-positive result is caught by the check below.
        port = server.bind_to_any_port("127.0.0.1");
    } else if (!server.bind_to_port("127.0.0.1", port)) {
        port = -1;
    }
    if (port <= 0) {
        std::fprintf(stderr, "devservice: cannot listen on 127.0.0.1:%d\n", options->port);
        return 1;
    }
    // Written only after binding, so when 0 was asked for the file holds the real port.
    if (options->port_file &&
        !write_file_atomically(*options->port_file, std::to_string(port) + "\n")) {
        std::fprintf(stderr, "devservice: cannot write %s\n", options->port_file->c_str());
        return 1;
    }

    std::atomic<bool> listening_done = false;
    // Waits for SIGTERM or SIGINT, then sets the stopper so held replies stop waiting, then stops
    // the server.
    std::thread signal_thread([&] {
        int received = 0;
        sigwait(&stop_signals, &received);
        service.stopper.stop();
        // stop() is a no-op until the accept loop runs; repeat until it ends.
        while (!listening_done) {
            server.stop();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });

    std::printf("devservice listening on 127.0.0.1:%d\n", port);
    std::fflush(stdout);
    // Blocks until server.stop() succeeds or listening fails.
    bool clean = server.listen_after_bind();
    listening_done = true;
    // When listening ended on its own, the signal thread is still inside sigwait; sending it
    // SIGTERM wakes it so join can return.
    if (!service.stopper.stopping()) pthread_kill(signal_thread.native_handle(), SIGTERM);
    signal_thread.join();
    // A stop by signal counts as success even when listen returned false.
    return clean || service.stopper.stopping() ? 0 : 1;
}
