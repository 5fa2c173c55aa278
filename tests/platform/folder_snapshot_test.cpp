// A folder's snapshot proves that the folder still holds exactly what it held, unchanged; anything
// that cannot show that (a file stamped too recently, a link, a snapshot file that does not read
// whole) proves nothing.

#include "platform/files/folder_snapshot.hpp"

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

// Removed only when unchanged; anything that differs leaves every file where it was.
TEST_F(FolderSnapshotTest, RemovesExactlyAnUnchangedFolder) {
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"a file added", [&] { write_file(library / "Empty/Mine.wav", "mine"); }},
        {"a file edited", [&] { write_file(library / "Presets/Warm.qorinpreset", "WARM"); }},
        {"a file removed", [&] { fs::remove(library / "_velmar-library.json"); }},
    };
    for (const auto& [name, change] : changes) {
        const auto snapshot = settled_snapshot(library);
        ASSERT_TRUE(snapshot) << name;
        change();
        const auto handle = FolderHandle::open(library);
        ASSERT_TRUE(handle);
        EXPECT_FALSE(remove_snapshot_contents(*handle, *snapshot)) << name;
        EXPECT_EQ(read_file(library / "Samples/Drums/Kick.wav"), "kick") << name;
        fs::remove_all(library);
        lay_library(library);
    }
    const auto snapshot = settled_snapshot(library);
    ASSERT_TRUE(snapshot);
    const auto handle = FolderHandle::open(library);
    ASSERT_TRUE(handle);
    EXPECT_TRUE(remove_snapshot_contents(*handle, *snapshot));
    EXPECT_TRUE(names_in(library).empty());
}

}  // namespace
}  // namespace hub::platform
