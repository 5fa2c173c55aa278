// Opening hostile ZIP archives: a 22-byte end record that declares a 4 GiB directory, and a
// directory of 2 million entries in 106 MB. Each is handed to the plug-in extraction and to the
// content check (both must refuse it), each run in a child process of its own so that its peak
// resident set can be read, and beside them `unzip -l` of the same file in the same run.
// Prints the time and the peak memory above a child that does nothing.
//
//   hostile_zip_bench [runs]

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "content_package/content_package.hpp"
#include "package_checks/package_extraction.hpp"
#include "support/little_endian.hpp"
#include "support/temp_dir.hpp"
#include "support/zip_writer.hpp"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

using hub::testing::end_of_directory_record;
using hub::testing::put_le;

void write_declared_directory(const fs::path& path) {
    std::string bytes;
    bytes += end_of_directory_record(0xFFFE, 0xFFFFFFFE, 0);
    std::ofstream(path, std::ios::binary) << bytes;
}

// `count` central records of 53 bytes (7-byte names), then the ZIP64 end records; written in
// pieces so that making the file costs this process little memory.
void write_many_entries(const fs::path& path, std::uint64_t count) {
    std::ofstream file(path, std::ios::binary);
    std::string chunk;
    for (std::uint64_t i = 0; i < count; ++i) {
        chunk += "PK\x01\x02";
        put_le(chunk, (3 << 8) | 20, 2);
        put_le(chunk, 20, 2);
        put_le(chunk, 0, 2);  // flags
        put_le(chunk, 0, 2);  // stored
        put_le(chunk, 0, 4);  // time and date
        put_le(chunk, 0, 4);  // CRC-32
        put_le(chunk, 0, 4);
        put_le(chunk, 0, 4);
        put_le(chunk, 7, 2);  // name length
        put_le(chunk, 0, 6);  // extra, comment, disk
        put_le(chunk, 0, 2);
        put_le(chunk, 0100644u << 16, 4);
        put_le(chunk, 0, 4);  // local header offset
        char name[8];
        std::snprintf(name, sizeof name, "%07llu", static_cast<unsigned long long>(i % 10000000));
        chunk.append(name, 7);
        if (chunk.size() > (1 << 20)) file << chunk, chunk.clear();
    }
    const std::uint64_t directory_size = count * 53;
    chunk += "PK\x06\x06";
    put_le(chunk, 44, 8);
    put_le(chunk, 45, 2);
    put_le(chunk, 45, 2);
    put_le(chunk, 0, 8);
    put_le(chunk, count, 8);
    put_le(chunk, count, 8);
    put_le(chunk, directory_size, 8);
    put_le(chunk, 0, 8);
    chunk += "PK\x06\x07";
    put_le(chunk, 0, 4);
    put_le(chunk, directory_size, 8);
    put_le(chunk, 1, 4);
    chunk += end_of_directory_record(0xFFFF, 0xFFFFFFFF, 0xFFFFFFFF);
    file << chunk;
}

struct Cost {
    double seconds;
    long peak_kib;
};

// Runs `work` in a forked child; the child reports how long the work took.
Cost in_child(const std::function<void()>& work) {
    std::fflush(stdout);
    int channel[2];
    if (::pipe(channel) != 0) std::exit(1);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        const auto start = Clock::now();
        work();
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        (void)!::write(channel[1], &seconds, sizeof seconds);
        ::_exit(0);
    }
    ::close(channel[1]);
    double seconds = 0;
    (void)!::read(channel[0], &seconds, sizeof seconds);
    ::close(channel[0]);
    int status = 0;
    rusage usage{};
    ::wait4(child, &status, 0, &usage);
    return {seconds, usage.ru_maxrss};
}

// `unzip -l` of the file, its output thrown away; timed from outside.
Cost unzip_list(const fs::path& zip) {
    std::fflush(stdout);
    const auto start = Clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
        std::freopen("/dev/null", "w", stdout);
        std::freopen("/dev/null", "w", stderr);
        ::execlp("unzip", "unzip", "-l", zip.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    ::wait4(child, &status, 0, &usage);
    return {std::chrono::duration<double>(Clock::now() - start).count(), usage.ru_maxrss};
}

Cost median(std::vector<Cost> costs) {
    std::sort(costs.begin(), costs.end(),
              [](const Cost& a, const Cost& b) { return a.seconds < b.seconds; });
    Cost m = costs[costs.size() / 2];
    for (const Cost& c : costs) m.peak_kib = std::max(m.peak_kib, c.peak_kib);
    return m;
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    hub::testing::TempDir dir;
    const fs::path declared = dir / "declared.zip", many = dir / "many.zip";
    write_declared_directory(declared);
    write_many_entries(many, 2'000'000);
    std::printf("files: %s %ju bytes, %s %.1f MB\n", declared.filename().c_str(),
                static_cast<std::uintmax_t>(fs::file_size(declared)), many.filename().c_str(),
                fs::file_size(many) / 1e6);

    std::vector<Cost> idle;
    for (int i = 0; i < runs; ++i) idle.push_back(in_child([] {}));
    const long baseline = median(idle).peak_kib;
    std::printf("baseline: a child that does nothing peaks at %ld KiB\n", baseline);

    bool refused = true;
    for (const fs::path& zip : {declared, many}) {
        std::vector<Cost> extraction, content, reference;
        for (int i = 0; i < runs; ++i) {
            extraction.push_back(in_child([&] {
                if (hub::package_checks::extract_windows_package(zip, dir / "work")) ::_exit(2);
            }));
            content.push_back(in_child([&] {
                if (hub::content_package::verify_content_package(zip, "velmar_factory",
                                                                 std::nullopt))
                    ::_exit(2);
            }));
            reference.push_back(unzip_list(zip));
        }
        const Cost e = median(extraction), c = median(content), r = median(reference);
        std::printf("%s:\n", zip.filename().c_str());
        std::printf("  extract_windows_package: median %.4f s, peak %+ld KiB above the baseline\n",
                    e.seconds, e.peak_kib - baseline);
        std::printf("  verify_content_package:  median %.4f s, peak %+ld KiB above the baseline\n",
                    c.seconds, c.peak_kib - baseline);
        std::printf("  unzip -l:                median %.4f s, peak %ld KiB (whole process)\n",
                    r.seconds, r.peak_kib);
        std::printf("  time ratio unzip -l / ours: extraction %.1fx, content %.1fx\n",
                    r.seconds / e.seconds, r.seconds / c.seconds);
        refused = refused && e.peak_kib - baseline < 32 * 1024 && c.peak_kib - baseline < 32 * 1024;
    }
    std::printf("goal (under 32 MB above the baseline and 0.1 s each): see the figures above%s\n",
                refused ? "; memory within it" : "; MEMORY ABOVE IT");
    return 0;
}
