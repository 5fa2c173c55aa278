// The member hashing of a reinstall, several files at once on worker threads: memory running out
// in the middle of it is the failed task, never the end of the process and never a verdict on the
// library's files.

#include "install/member_match.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "digest/file_digest.hpp"
#include "digest/sha256.hpp"
#include "install/content_installer.hpp"
#include "preferences/preferences_fixture.hpp"
#include "support/failing_allocation.hpp"
#include "support/hub_error_printer.hpp"
#include "support/temp_dir.hpp"
#include "tree_snapshot.hpp"

namespace hub::install {
namespace {

namespace fs = std::filesystem;
using hub::testing::TempDir;
using hub::testing::write_file;

// What a failed allocation of the hashing's read block is answered as.
const HubError NO_BLOCK = task_failed_error("std::bad_alloc");

TEST(MemberMatch, MemoryRunningOutWhileHashingIsTheFailedTaskNotAVerdict) {
    TempDir dir;
    const std::string bytes = "kick";
    const std::vector<records::Member> members{
        {"Samples/Kick.wav", bytes.size(), digest::sha256_hex(bytes)}};
    write_file(dir / "library/Samples/Kick.wav", bytes);
    write_file(dir / "other/Samples/Kick.wav", "kack");
    const LibraryMembers by_path(members, dir / "work", dir / "work");
    const FactoryList listed{"Samples/Kick.wav"};
    const PathSet recorded;

    const OwnFiles own(recorded);
    EXPECT_EQ(own.only_own_files(listed, dir / "library", dir / "library", by_path), true);
    EXPECT_EQ(own.only_own_files(listed, dir / "other", dir / "other", by_path), false);

    // The block the file is read into cannot be had.
    const hub::testing::FailingAllocation no_block(digest::FILE_READ_CHUNK_BYTES);
    const Result<bool> judged =
        own.only_own_files(listed, dir / "library", dir / "library", by_path);
    EXPECT_TRUE(no_block.happened());
    ASSERT_FALSE(judged);
    EXPECT_EQ(judged.error(), NO_BLOCK);
}

// A reinstall whose record was lost, with the hashing of the library's member copies failing for
// want of memory: the failed task is answered, and the library stands as it was.
class MemberMatchInstall : public preferences::testing::PreferencesTest {};

TEST_F(MemberMatchInstall, MemoryRunningOutWhileHashingLeavesTheLibraryAsItWas) {
    const fs::path work = temp / "staging/open-1-0";
    write_file(work / "_velmar-library.json", "{}");
    write_file(work / "Samples/Kick.wav", "kick");
    std::vector<records::Member> members;
    for (const char* name : {"_velmar-library.json", "Samples/Kick.wav"}) {
        const std::string data = hub::testing::read_file(work / name);
        members.push_back({name, data.size(), digest::sha256_hex(data)});
    }
    const PathSet none;
    const auto install = [&] {
        return install_content(app, work, "velmar_factory", "sample_library", "1.2.0", members,
                               none, platform::system_file_ops());
    };
    ASSERT_TRUE(install());
    const fs::path content = default_content();
    const std::string before = testing::tree_snapshot(content);

    const hub::testing::FailingAllocation no_block(digest::FILE_READ_CHUNK_BYTES);
    const auto again = install();
    EXPECT_TRUE(no_block.happened());
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error(), NO_BLOCK);
    EXPECT_EQ(hub_error_display(again.error()),
              "Something went wrong: a background task failed: std::bad_alloc");
    EXPECT_EQ(testing::tree_snapshot(content), before);
}

}  // namespace
}  // namespace hub::install
