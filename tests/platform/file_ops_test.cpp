// Moves that never replace: an empty folder, a file or a dangling link at the target stops the
// move and both sides stay as they were.

#include "platform/files/file_ops.hpp"

#include <gtest/gtest.h>

#include "support/temp_dir.hpp"

namespace hub::platform {
namespace {

namespace fs = std::filesystem;
using hub::testing::read_file;
using hub::testing::TempDir;
using hub::testing::write_file;

TEST(MoveNoReplace, MovesAFolderToAFreeName) {
    TempDir temp;
    write_file(temp / "a/x.txt", "x");
    ASSERT_TRUE(move_no_replace(temp / "a", temp / "b"));
    EXPECT_EQ(read_file(temp / "b/x.txt"), "x");
    EXPECT_FALSE(fs::exists(temp / "a"));
}

TEST(MoveNoReplace, NeverReplacesWhatIsAtTheTarget) {
    TempDir temp;
    write_file(temp / "a/x.txt", "x");
    fs::create_directories(temp / "empty");
    write_file(temp / "file", "f");
    fs::create_symlink(temp / "nowhere", temp / "dangling");
    for (const char* target : {"empty", "file", "dangling"}) {
        auto moved = move_no_replace(temp / "a", temp / target);
        ASSERT_FALSE(moved) << target;
        EXPECT_EQ(moved.error().description, "File exists (os error 17)");
        EXPECT_EQ(read_file(temp / "a/x.txt"), "x");
    }
    EXPECT_TRUE(fs::is_empty(temp / "empty"));
    EXPECT_EQ(read_file(temp / "file"), "f");
    EXPECT_TRUE(fs::is_symlink(temp / "dangling"));
}

TEST(MoveNoReplace, AMissingSourceIsNotFound) {
    TempDir temp;
    auto moved = move_no_replace(temp / "gone", temp / "b");
    ASSERT_FALSE(moved);
    EXPECT_TRUE(moved.error().not_found);
}

}  // namespace
}  // namespace hub::platform
