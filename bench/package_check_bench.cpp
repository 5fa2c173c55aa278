// Checking a 200 MB Windows plug-in package (a signed module and many resource files), and
// checking and installing it as install_product does, against what the same work costs with the
// stock tools in the same run: `unzip -q` into a folder plus `osslsigncode verify` of the module.
// Also the extraction alone against `unzip -q` alone. Prints the throughput of each, their ratios,
// and the largest resident set of this process before and after (memory must stay flat).
//
//   package_check_bench [runs]

#include <stdlib.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "hub/build_config.hpp"
#include "install/plugin_installer.hpp"
#include "package_checks/package_checks.hpp"
#include "package_checks/package_extraction.hpp"
#include "platform/app_services.hpp"
#include "platform/files/work_folder.hpp"
#include "platform/process/child_process.hpp"
#include "run_tool.hpp"
#include "support/desktop_stand_in.hpp"
#include "support/temp_dir.hpp"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

long max_rss_kib() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    hub::testing::TempDir dir;
    const fs::path zip = dir / "package.zip";
    // 8 MB module and 480 resource files of 400 KB: about 200 MB unpacked.
    if (!hub::bench::run_tool(HUB_MAKE_PLUGIN_PACKAGE,
                              {"--out", zip.string(), "--cert", HUB_CODESIGN_DIR "/publisher.pem",
                               "--key", HUB_CODESIGN_DIR "/publisher.key", "--module-bytes",
                               "8000000", "--resources", "480", "--resource-bytes", "400000"}))
        return 1;
    const double unpacked_mb = (8000000.0 + 480 * 400000.0) / 1e6;
    std::printf("package: %.1f MB unpacked, %.1f MB on disk\n", unpacked_mb,
                fs::file_size(zip) / 1e6);

    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "APPDATA", "LOCALAPPDATA"})
        ::setenv(name, (dir / "home" / name).c_str(), 1);
    // The installer asks the application only for the folders in effect, which come from
    // settings.json and the environment.
    hub::testing::DesktopStandIn app;

    const long rss_before = max_rss_kib();
    std::vector<double> ours, installs, reference, extractions, unzips;
    for (int i = 0; i < runs; ++i) {
        auto start = Clock::now();
        auto signer = hub::package_checks::system_package_checks().check_windows_package(zip);
        ours.push_back(seconds_since(start));
        if (!signer) {
            std::fprintf(stderr, "check failed: %s\n", signer.error().message.c_str());
            return 1;
        }

        // What install_product does with a staged package: check it, then install it from a
        // workspace of its own.
        const fs::path work = dir / "open-bench";
        start = Clock::now();
        auto checked = hub::package_checks::system_package_checks().check_windows_package(zip);
        auto installed =
            checked ? hub::install::install_plugin_package(
                          app, zip, *hub::platform::WorkFolder::create(work), "echo", "plugin", {})
                    : std::unexpected(checked.error());
        installs.push_back(seconds_since(start));
        if (!installed) {
            std::fprintf(stderr, "install failed: %s\n", installed.error().message.c_str());
            return 1;
        }

        start = Clock::now();
        auto extracted = hub::package_checks::extract_windows_package(zip, dir / "extracted");
        extractions.push_back(seconds_since(start));
        fs::remove_all(dir / "extracted");
        if (!extracted) {
            std::fprintf(stderr, "extraction failed: %s\n", extracted.error().message.c_str());
            return 1;
        }

        const fs::path out = dir / "unzipped";
        start = Clock::now();
        if (!hub::bench::run_tool("unzip", {"-q", zip.string(), "-d", out.string()})) return 1;
        unzips.push_back(seconds_since(start));
        if (!hub::bench::run_tool(
                "osslsigncode",
                {"verify", "-in", (out / "Echo.vst3/Contents/x86_64-win/Echo.vst3").string(),
                 "-CAfile", hub::build::CODESIGN_CA_FILE}))
            return 1;
        reference.push_back(seconds_since(start));
        fs::remove_all(out);
    }
    const long rss_after = max_rss_kib();

    const double ours_median = median(ours), install_median = median(installs),
                 reference_median = median(reference);
    std::printf("check_windows_package: median %.3f s, %.0f MB/s\n", ours_median,
                unpacked_mb / ours_median);
    std::printf("unzip -q + osslsigncode verify: median %.3f s, %.0f MB/s\n", reference_median,
                unpacked_mb / reference_median);
    std::printf("check + install: median %.3f s, %.0f MB/s\n", install_median,
                unpacked_mb / install_median);
    std::printf("throughput ratio: check %.0f %%, check + install %.0f %%\n",
                100.0 * reference_median / ours_median, 100.0 * reference_median / install_median);
    const double extraction_median = median(extractions), unzip_median = median(unzips);
    std::printf(
        "extract_windows_package: median %.3f s, %.0f MB/s; unzip -q: median %.3f s, %.0f "
        "MB/s; ratio %.0f %%\n",
        extraction_median, unpacked_mb / extraction_median, unzip_median,
        unpacked_mb / unzip_median, 100.0 * unzip_median / extraction_median);
    std::printf("max resident set: %ld KiB before the checks, %ld KiB after\n", rss_before,
                rss_after);
    return 0;
}
