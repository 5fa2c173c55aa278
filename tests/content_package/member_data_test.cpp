/*
 * Tests check_member_data, which copies one ZIP entry into a new file while hashing it and checks
 * the result against the size and digest a signed manifest gives. The check helper opens the
 * archive and entry, creates out.bin beside the ZIP, runs the check, closes the file and reads it
 * back. Each test then sees both the status and the bytes that reached disk.
 */
#include "content_package/member_data.hpp"

#include <gtest/gtest.h>

#include "content_package/zip_fixture.hpp"
#include "platform/files/folder_handle.hpp"
#include "support/temp_dir.hpp"

namespace hub::content_package {
namespace {

using namespace testing;
using hub::testing::TempDir;

struct Checked {
    Status status;
    std::string written;
};

Checked check(const std::filesystem::path& zip, const records::Member& member) {
    auto archive = platform::ZipArchive::open(zip, 1);
    EXPECT_TRUE(archive);
    auto reader = archive->open_entry(*archive->find(member.path));
    EXPECT_TRUE(reader);
    const auto target = zip.parent_path() / "out.bin";
    // Each call of check reuses out.bin, so the file from an earlier call is removed before a new
    // one is created.
    std::filesystem::remove(target);
    auto folder = platform::FolderHandle::open(zip.parent_path());
    EXPECT_TRUE(folder);
    auto created = folder->create_new_file(target.filename().native());
    EXPECT_TRUE(created);
    platform::NewFile file(std::move(*created));
    // The file is closed before it is read back so the written bytes are on disk. The close result
    // is dropped because the check's status is what is tested.
    Checked result{check_member_data(*reader, member, &file), {}};
    (void)file.close();
    result.written = hub::testing::read_file(target);
    return result;
}

class MemberDataTest : public ::testing::Test {
  protected:
    TempDir temp;
    std::filesystem::path zip = temp / "p.zip";
    // Three chunks and a bit: the digest must span every chunk.
    std::string data = sample_bytes(3 * CONTENT_COPY_CHUNK_BYTES + 17, 1);
};

TEST_F(MemberDataTest, WritesAndHashesEveryByteInOnePass) {
    // Both stored and deflated entries must give the same bytes; write_zip replaces p.zip on each
    // pass.
    for (bool deflate : {true, false}) {
        write_zip(zip, {file_member("a.wav", data, deflate)});
        auto checked = check(zip, {"a.wav", data.size(), sha256_hex(data)});
        ASSERT_TRUE(checked.status) << checked.status.error().message;
        EXPECT_EQ(checked.written, data);
    }
}

TEST_F(MemberDataTest, ShorterDataOrAnotherDigestIsAChecksumMismatch) {
    write_zip(zip, {file_member("a.wav", data, true)});
    const std::string other(64, '0');
    for (const records::Member& member :
         {records::Member{"a.wav", data.size(), other},
          records::Member{"a.wav", data.size() + 1, sha256_hex(data)}}) {
        auto checked = check(zip, member);
        ASSERT_FALSE(checked.status);
        EXPECT_EQ(checked.status.error(),
                  hub_error(ErrorKind::Untrusted,
                            "Content does not match its publisher-signed checksum."));
    }
}

// A member that inflates past the size it declares is stopped there: not one byte past the
// signed size reaches the payload.
TEST_F(MemberDataTest, DataRunningPastItsSignedSizeIsStoppedThere) {
    const std::uint32_t declared = CONTENT_COPY_CHUNK_BYTES + 5;
    ZipMember member = file_member("a.wav", data, true);
    member.declared_size = declared;
    write_zip(zip, {member});
    // declared is one chunk plus 5 bytes, so the entry inflates past it during the second chunk.
    // The digest given covers exactly the first declared bytes, so only the size rule can fail.
    auto checked = check(zip, {"a.wav", declared, sha256_hex(data.substr(0, declared))});
    ASSERT_FALSE(checked.status);
    EXPECT_EQ(checked.status.error(),
              hub_error(ErrorKind::Untrusted, "Content expanded past its signed size."));
    EXPECT_LE(checked.written.size(), declared);
    // Whatever was written must be an exact prefix of the real data.
    EXPECT_EQ(checked.written, data.substr(0, checked.written.size()));
}

TEST_F(MemberDataTest, AFailedCrcIsDamagedPayload) {
    write_zip(zip, {file_member("a.wav", data)});
    flip_data_byte(zip, "a.wav");
    auto checked = check(zip, {"a.wav", data.size(), sha256_hex(data)});
    ASSERT_FALSE(checked.status);
    EXPECT_EQ(checked.status.error(), hub_error(ErrorKind::Untrusted, "Damaged content payload."));
}

}  // namespace
}  // namespace hub::content_package
