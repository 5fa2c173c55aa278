// The sweep of abandoned partial files, the list of downloads in progress, and the lookup of
// an already staged package, on real files in a temporary folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>

#include <fstream>

#include "download/active_downloads.hpp"
#include "download/staged_copy.hpp"
#include "support/temp_dir.hpp"

namespace hub::download {
namespace {

namespace fs = std::filesystem;

void write(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Sets the last write `seconds_ago` (fractions allowed) before now.
void age(const fs::path& path, double seconds_ago) {
    timeval now{};
    gettimeofday(&now, nullptr);
    const double when = static_cast<double>(now.tv_sec) + now.tv_usec / 1e6 - seconds_ago;
    timeval times[2];
    times[0].tv_sec = times[1].tv_sec = static_cast<time_t>(when);
    times[0].tv_usec = times[1].tv_usec =
        static_cast<suseconds_t>((when - static_cast<double>(times[0].tv_sec)) * 1e6);
    ASSERT_EQ(lutimes(path.c_str(), times), 0) << path;
}

TEST(Housekeeping, OurNamesOnly) {
    const std::pair<const char*, bool> cases[] = {
        {"zeta.4120.0.partial", true},
        {"velmar_factory.4120.17.partial", true},
        {"zeta.4120.0.PARTIAL", false},
        {"zeta.4120.0.partial.zip", false},
        {".partial", false},
        {"foreign.partial", false},
        {"download.mp4.partial", false},
        {"Zeta.1.2.partial", false},
        {"zeta-x.1.2.partial", false},
        {"zeta.1.x.partial", false},
        {"zeta..2.partial", false},
        {".1.2.partial", false},
    };
    for (const auto& [name, ours] : cases) EXPECT_EQ(is_partial_file_name(name), ours) << name;
}

TEST(Housekeeping, SweepDeletesOnlyOurAbandonedPartialFiles) {
    testing::TempDir dir;
    const fs::path folder = dir.path();
    const fs::path old_ours = folder / "zeta.99.1.partial";
    const fs::path just_old = folder / "zeta.99.2.partial";
    const fs::path not_yet = folder / "zeta.99.3.partial";
    const fs::path future = folder / "zeta.99.4.partial";
    const fs::path registered = folder / "velmar.99.5.partial";
    const fs::path foreign = folder / "holiday.mp4.partial";
    const fs::path upper = folder / "zeta.99.6.PARTIAL";
    const fs::path staged = folder / (std::string(64, 'a') + ".zip");
    const fs::path link = folder / "zeta.99.7.partial";
    const fs::path folder_named = folder / "zeta.99.8.partial.d";
    const fs::path dir_partial = folder / "zeta.99.9.partial";
    for (const auto& p : {old_ours, just_old, not_yet, future, registered, foreign, upper, staged})
        write(p, "x");
    fs::create_symlink(staged, link);
    fs::create_directory(folder_named);
    fs::create_directory(dir_partial);
    for (const auto& p : {old_ours, registered, foreign, upper, staged, link, dir_partial})
        age(p, 7200);
    age(just_old, 3600.5);
    age(not_yet, 3500);
    age(future, -600);

    // Registered under another spelling of the same path.
    const std::string spelled = folder.string() + "//./velmar.99.5.partial";
    {
        const ActiveDownloadGuard guard = register_active_download(spelled);
        sweep_stale_partials(folder);
        EXPECT_TRUE(fs::exists(registered));
    }
    EXPECT_FALSE(fs::exists(old_ours));
    EXPECT_FALSE(fs::exists(just_old));
    EXPECT_TRUE(fs::exists(not_yet));
    EXPECT_TRUE(fs::exists(future));
    EXPECT_TRUE(fs::exists(foreign));  // not a name of ours: the user's folder, the user's file
    EXPECT_TRUE(fs::exists(upper));
    EXPECT_TRUE(fs::exists(staged));
    EXPECT_TRUE(fs::is_symlink(link));  // only regular files are ours
    EXPECT_TRUE(fs::is_directory(dir_partial));

    // Once its download has ended, an old partial file is swept like any other.
    sweep_stale_partials(folder);
    EXPECT_FALSE(fs::exists(registered));
    // A missing folder is nothing to sweep.
    sweep_stale_partials(folder / "missing");
}

TEST(Housekeeping, StagedCopyIsReusedOnlyWhenNameSizeAndContentAgree) {
    testing::TempDir dir;
    const fs::path folder = dir.path();
    const std::string bytes(3 * 1024 * 1024 + 5, 'z');
    hub::digest::Sha256 hash;
    hash.update(bytes);
    const hub::digest::Sha256Digest digest = hash.finish();
    const std::string hex = hub::digest::digest_hex(digest);
    write(folder / (hex + ".zip"), bytes);

    EXPECT_EQ(find_staged_copy(folder, hex, bytes.size()), digest);
    EXPECT_EQ(find_staged_copy(folder, std::nullopt, bytes.size()), std::nullopt);
    EXPECT_EQ(find_staged_copy(folder, hex, bytes.size() - 1), std::nullopt);
    std::string upper = hex;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(find_staged_copy(folder, upper, bytes.size()), std::nullopt);

    // Same size, other content under the name.
    std::string other = bytes;
    other[1000] = 'y';
    write(folder / (hex + ".zip"), other);
    EXPECT_EQ(find_staged_copy(folder, hex, bytes.size()), std::nullopt);

    // A link to a good copy is not a staged package.
    write(folder / "real", bytes);
    fs::remove(folder / (hex + ".zip"));
    fs::create_symlink(folder / "real", folder / (hex + ".zip"));
    EXPECT_EQ(find_staged_copy(folder, hex, bytes.size()), std::nullopt);
}

}  // namespace
}  // namespace hub::download
