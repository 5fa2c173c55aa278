// One signature check of a signed module (verify_authenticode) against, in the same run, what the
// same check cost when the signer was taken from the tool's own extraction: `osslsigncode verify`
// plus `osslsigncode extract-signature` into a scratch folder. Also counts the child processes
// that the install road starts: the download's package check, then install_product's package
// check and install (first install, then a reinstall over the installed bundle).
//
//   signature_check_bench [runs]

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "hub/build_config.hpp"
#include "install/plugin_installer.hpp"
#include "package_checks/authenticode.hpp"
#include "package_checks/package_checks.hpp"
#include "platform/files/work_folder.hpp"
#include "platform/process/child_process.hpp"
#include "run_tool.hpp"
#include "support/desktop_stand_in.hpp"
#include "support/temp_dir.hpp"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// A steady clock keeps changes to the system time out of the measured durations.
double milliseconds_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The copy is sorted, leaving the caller's vector untouched. With an even count the upper middle
// is taken (4 values give index 2); the default of 41 runs has an exact middle.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Returns the first PATH entry where program is executable, or an empty path when no entry holds
// it.
fs::path on_path(const std::string& program) {
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    std::size_t at = 0;
    // The <= lets the entry after the last colon be tried; at becomes size + 1 after it, which
    // ends the loop.
    while (at <= path.size()) {
        // For the last entry find gives npos, which min clamps to the string's end.
        const std::size_t end = std::min(path.find(':', at), path.size());
        const fs::path candidate = fs::path(path.substr(at, end - at)) / program;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
        at = end + 1;
    }
    return {};
}

// The old way's second child: the signature extracted into a private scratch folder and read.
bool extract_signature(const fs::path& module) {
    // mkdtemp rewrites the trailing XXXXXX in place, so it needs a mutable copy of the template.
    std::string scratch = (fs::temp_directory_path() / "bench-signer-XXXXXX").string();
    if (!::mkdtemp(scratch.data())) return false;
    const fs::path der = fs::path(scratch) / "signature.der";
    const bool ok = hub::bench::run_tool(
        "osslsigncode", {"extract-signature", "-in", module.string(), "-out", der.string()});
    // The file is read even when the tool failed; an absent file yields empty bytes.
    std::ifstream in(der, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // The scratch folder is removed inside the timed reference step, so its cleanup counts toward
    // that cost.
    fs::remove_all(scratch);
    return ok && !bytes.empty();
}

}  // namespace

int main(int argc, char** argv) {
    // A non-numeric or non-positive argument gives 1 run, since atoi returns 0 for it; with no
    // argument there are 41 runs.
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 41;
    hub::testing::TempDir dir;
    const fs::path zip = dir / "package.zip";
    if (!hub::bench::run_tool(HUB_MAKE_PLUGIN_PACKAGE,
                              {"--out", zip.string(), "--cert", HUB_CODESIGN_DIR "/publisher.pem",
                               "--key", HUB_CODESIGN_DIR "/publisher.key", "--resources", "4"}))
        return 1;
    const fs::path unpacked = dir / "unpacked";
    // The module inside the package is verified directly in the timing loop, so it must be
    // unpacked first.
    if (!hub::bench::run_tool("unzip", {"-q", zip.string(), "-d", unpacked.string()})) return 1;
    const fs::path module = unpacked / "Echo.vst3/Contents/x86_64-win/Echo.vst3";

    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "APPDATA", "LOCALAPPDATA"})
        ::setenv(name, (dir / "home" / name).c_str(), 1);
    hub::testing::DesktopStandIn app;

    // Counting: a stand-in of the tool on the search path notes each start and hands over.
    const fs::path real_tool = on_path("osslsigncode");
    const fs::path counter = dir / "counter";
    const fs::path log = dir / "starts.log";
    fs::create_directories(counter);
    // The wrapper appends its first argument, the subcommand, to the log and then execs the real
    // tool with all arguments, so each log line is one start.
    std::ofstream(counter / "osslsigncode") << "#!/bin/sh\necho \"$1\" >> '" << log.string()
                                            << "'\nexec '" << real_tool.string() << "' \"$@\"\n";
    // Execute permission is needed for the search path to run the wrapper.
    fs::permissions(counter / "osslsigncode", fs::perms::owner_all);
    const std::string path = std::getenv("PATH");
    ::setenv("PATH", (counter.string() + ":" + path).c_str(), 1);
    // Lines are counted and the log is then deleted, so each road starts again from zero.
    const auto starts = [&] {
        std::ifstream in(log);
        int lines = 0;
        for (std::string line; std::getline(in, line);) ++lines;
        fs::remove(log);
        return lines;
    };
    // The second pass runs over what the first left installed, which makes it the reinstall.
    for (const char* road : {"first install", "reinstall"}) {
        const fs::path work = dir / "open-bench";
        // The same check runs twice: once for the download and once for install_product's own
        // check.
        auto downloaded = hub::package_checks::system_package_checks().check_windows_package(zip);
        auto checked = hub::package_checks::system_package_checks().check_windows_package(zip);
        // When the check fails the install is skipped, and the check's error becomes installed's
        // error.
        auto installed =
            checked ? hub::install::install_plugin_package(
                          app, zip, *hub::platform::WorkFolder::create(work), "echo", "plugin", {})
                    : std::unexpected(checked.error());
        if (!downloaded || !installed) {
            std::fprintf(stderr, "road failed: %s\n",
                         (downloaded ? installed.error() : downloaded.error()).message.c_str());
            return 1;
        }
        std::printf("%s road (download check, install check, install): %d child processes\n", road,
                    starts());
    }
    ::setenv("PATH", path.c_str(), 1);

    // Timing, alternately, so that both see the same load.
    std::vector<double> ours, reference;
    // Both ways run back to back in each iteration, so each sees the same load.
    for (int i = 0; i < runs; ++i) {
        auto start = Clock::now();
        if (!hub::package_checks::verify_authenticode(module)) return 1;
        ours.push_back(milliseconds_since(start));
        start = Clock::now();
        // The reference counts both children: verify against the CA file, then extract-signature.
        if (!hub::bench::run_tool("osslsigncode", {"verify", "-in", module.string(), "-CAfile",
                                                   hub::build::CODESIGN_CA_FILE}) ||
            !extract_signature(module))
            return 1;
        reference.push_back(milliseconds_since(start));
    }
    const double ours_median = median(ours), reference_median = median(reference);
    std::printf("verify_authenticode: median %.1f ms over %d runs\n", ours_median, runs);
    std::printf("verify + extract-signature (the two-child check): median %.1f ms\n",
                reference_median);
    // A ratio below 1 means verify_authenticode was faster than the two-child check.
    std::printf("ratio %.2f\n", ours_median / reference_median);
    return 0;
}
