// A folder's snapshot proves that the folder still holds exactly what it held, unchanged; anything
// that cannot show that (a file stamped too recently, a link, a snapshot file that does not read
// whole) proves nothing.

#include "platform/files/folder_snapshot.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/temp_dir.hpp"

namespace hub::platform {
namespace {

namespace fs = std::filesystem;
using hub::testing::names_in;
using hub::testing::read_file;
using hub::testing::TempDir;
using hub::testing::write_file;

// As if the folder had stood untouched for an hour.
std::optional<FolderSnapshot> settled_snapshot(const fs::path& folder) {
    auto handle = FolderHandle::open(folder);
    EXPECT_TRUE(handle);
    if (!handle) return std::nullopt;
    return take_folder_snapshot(*handle, std::chrono::system_clock::now() + std::chrono::hours(1));
}

void lay_library(const fs::path& library) {
    write_file(library / "_velmar-library.json", "{}");
    write_file(library / "Samples/Drums/Kick.wav", "kick");
    write_file(library / "Presets/Warm.qorinpreset", "warm");
    fs::create_directories(library / "Empty");
}

class FolderSnapshotTest : public ::testing::Test {
  protected:
    FolderSnapshotTest() { lay_library(library); }
    TempDir temp;
    fs::path library = temp / "library";
};

TEST_F(FolderSnapshotTest, ListsEveryFileAndFolderAndReadsBackWhole) {
    const auto snapshot = settled_snapshot(library);
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(snapshot->folders,
              (std::vector<std::string>{"Empty", "Presets", "Samples", "Samples/Drums"}));
    ASSERT_EQ(snapshot->files.size(), 3u);
    EXPECT_EQ(snapshot->files[1].path, "Samples/Drums/Kick.wav");
    EXPECT_EQ(snapshot->files[1].size, 4u);

    const std::string text = snapshot_text(*snapshot);
    write_file(temp / "whole.snapshot", text);
    EXPECT_EQ(read_snapshot_file(temp / "whole.snapshot"), snapshot);

    const std::string end = text.substr(text.rfind("end "));
    const struct {
        const char* name;
        std::string text;
    } unreadable[] = {
        {"cut short", text.substr(0, text.size() - 1)},
        {"without its end", text.substr(0, text.size() - end.size())},
        {"a count that does not add up", text.substr(0, text.size() - end.size()) + "end 4 2\n"},
        {"no header", text.substr(text.find('\n') + 1)},
        {"a path out of the folder",
         "zorva-folder-snapshot 1\nd " + std::string("2e2e") + "\nend 1 0\n"},
        {"an absolute path", "zorva-folder-snapshot 1\nd 2f61\nend 1 0\n"},
        {"a field that is no number", "zorva-folder-snapshot 1\nf 1 2 x 4 5 61\nend 0 1\n"},
        {"a line after the end", text + "d 61\n"},
    };
    for (const auto& c : unreadable) {
        write_file(temp / "bad.snapshot", c.text);
        EXPECT_FALSE(read_snapshot_file(temp / "bad.snapshot")) << c.name;
    }
    // Only a regular file is read, never by waiting on it or through a link.
    ASSERT_EQ(::mkfifo((temp / "pipe.snapshot").c_str(), 0600), 0);
    EXPECT_FALSE(read_snapshot_file(temp / "pipe.snapshot"));
    fs::create_symlink(temp / "whole.snapshot", temp / "link.snapshot");
    EXPECT_FALSE(read_snapshot_file(temp / "link.snapshot"));
    EXPECT_FALSE(read_snapshot_file(temp / "missing.snapshot"));
}

TEST_F(FolderSnapshotTest, ProvesNothingOverAFileStampedJustNowOrALink) {
    auto handle = FolderHandle::open(library);
    ASSERT_TRUE(handle);
    EXPECT_FALSE(take_folder_snapshot(*handle, std::chrono::system_clock::now()));
    fs::create_symlink("Kick.wav", library / "Samples/Drums/Link.wav");
    EXPECT_FALSE(settled_snapshot(library));
}

// A library written a moment ago is taken down once its stamps have settled, after one wait of
// at most SETTLED_AFTER; a file written as that wait ends, or stamped later than the clock, proves
// nothing.
TEST_F(FolderSnapshotTest, WaitsForFilesStampedJustNowToSettle) {
    struct Case {
        const char* name;
        std::function<void()> before;
        std::function<void()> as_settled;
        bool proves;
    };
    const auto in_an_hour = [&] {
        const auto later = std::chrono::system_clock::now() + std::chrono::hours(1);
        const auto seconds = std::chrono::system_clock::to_time_t(later);
        const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, (library / "_velmar-library.json").c_str(), times, 0), 0);
    };
    const std::vector<Case> cases = {
        {"left alone", nullptr, nullptr, true},
        {"a file written as the wait ends", nullptr,
         [&] { write_file(library / "Presets/Warm.qorinpreset", "WARM"); }, false},
        {"a file stamped an hour from now", in_an_hour, nullptr, false},
    };
    for (const Case& c : cases) {
        fs::remove_all(library);
        lay_library(library);
        if (c.before) c.before();
        const auto handle = FolderHandle::open(library);
        ASSERT_TRUE(handle) << c.name;
        const auto asked = std::chrono::system_clock::now();
        std::optional<std::chrono::system_clock::time_point> waited_until;
        const auto snapshot = take_settled_folder_snapshot(*handle, [&](auto moment) {
            waited_until = moment;
            sleep_until(moment);
            if (c.as_settled) c.as_settled();
        });
        EXPECT_EQ(snapshot.has_value(), c.proves) << c.name;
        if (c.proves) EXPECT_EQ(snapshot, settled_snapshot(library)) << c.name;
        if (waited_until) EXPECT_LE(*waited_until - asked, SETTLED_AFTER) << c.name;
        EXPECT_EQ(waited_until.has_value(), c.before == nullptr) << c.name;
    }
}

// Removed only when every file and folder in it is one the snapshot lists, unchanged; a listed
// one already gone (a removal cut short) is no change. Anything unlisted or changed leaves every
// file where it was.
TEST_F(FolderSnapshotTest, RemovesOnlyWhatTheSnapshotListsUnchanged) {
    struct Case {
        const char* name;
        std::function<void()> change;
        bool removed;
    };
    const std::vector<Case> cases = {
        {"nothing changed", [] {}, true},
        {"a listed file already gone", [&] { fs::remove(library / "_velmar-library.json"); }, true},
        {"a listed folder already gone with its file",
         [&] { fs::remove_all(library / "Samples/Drums"); }, true},
        {"a file added", [&] { write_file(library / "Empty/Mine.wav", "mine"); }, false},
        {"a file edited", [&] { write_file(library / "Presets/Warm.qorinpreset", "WARM"); }, false},
        {"a listed file gone and another added",
         [&] {
             fs::remove(library / "_velmar-library.json");
             write_file(library / "Mine.wav", "mine");
         },
         false},
    };
    for (const Case& c : cases) {
        fs::remove_all(library);
        lay_library(library);
        const auto snapshot = settled_snapshot(library);
        ASSERT_TRUE(snapshot) << c.name;
        c.change();
        const std::vector<std::string> before = names_in(library);
        const auto handle = FolderHandle::open(library);
        ASSERT_TRUE(handle) << c.name;
        EXPECT_EQ(remove_snapshot_contents(*handle, *snapshot), c.removed) << c.name;
        if (c.removed) {
            EXPECT_TRUE(names_in(library).empty()) << c.name;
        } else {
            EXPECT_EQ(names_in(library), before) << c.name;
            EXPECT_EQ(read_file(library / "Samples/Drums/Kick.wav"), "kick") << c.name;
        }
    }
}

}  // namespace
}  // namespace hub::platform
