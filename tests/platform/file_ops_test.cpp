// Moves that never replace: an empty folder, a file or a dangling link at the target stops the
// move and both sides stay as they were. A streamed file holds exactly what was written.

#include "platform/files/file_ops.hpp"

#include <gtest/gtest.h>

#include "platform/files/stream_file.hpp"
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

TEST(StreamFile, HoldsEveryPieceInOrderAcrossTheWriteBehindSteps) {
    TempDir temp;
    auto file = StreamFile::create(temp / "download.partial");
    ASSERT_TRUE(file);
    // Uneven pieces, 20 MB in all: the write-behind hints fall inside pieces and between them.
    std::string expected;
    for (std::size_t i = 0; expected.size() < 20 * 1000 * 1000; ++i) {
        const std::string piece(16384 + (i * 7919) % 300000, static_cast<char>('a' + i % 26));
        ASSERT_TRUE(file->write(piece));
        expected += piece;
    }
    ASSERT_TRUE(file->finish());
    EXPECT_TRUE(read_file(temp / "download.partial") == expected);
}

}  // namespace
}  // namespace hub::platform
