// The member hashing of a reinstall, several files at once on worker threads: memory running out
// in the middle of it is a refusal like any other, never the end of the process.

#include "install/member_match.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "digest/file_digest.hpp"
#include "digest/sha256.hpp"
#include "support/failing_allocation.hpp"
#include "support/temp_dir.hpp"

namespace hub::install {
namespace {

using hub::testing::TempDir;
using hub::testing::write_file;

TEST(MemberMatch, MemoryRunningOutWhileHashingIsARefusal) {
    TempDir dir;
    const std::string bytes = "kick";
    const std::vector<records::Member> members{
        {"Samples/Kick.wav", bytes.size(), digest::sha256_hex(bytes)}};
    write_file(dir / "library/Samples/Kick.wav", bytes);
    const LibraryMembers by_path(members, dir / "work", dir / "work");
    const FactoryList listed{"Samples/Kick.wav"};
    const PathSet recorded;

    const OwnFiles own(recorded);
    EXPECT_TRUE(own.only_own_files(listed, dir / "library", dir / "library", by_path));

    // The block the file is read into cannot be had.
    const hub::testing::FailingAllocation no_block(digest::FILE_READ_CHUNK_BYTES);
    EXPECT_FALSE(own.only_own_files(listed, dir / "library", dir / "library", by_path));
    EXPECT_TRUE(no_block.happened());
}

}  // namespace
}  // namespace hub::install
