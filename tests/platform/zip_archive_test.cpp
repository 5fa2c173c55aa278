// The ZIP reader under the package checks: what it reports of each entry.

#include "platform/zip/zip_archive.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "platform/zip/central_directory.hpp"
#include "support/temp_dir.hpp"
#include "support/zip_writer.hpp"

namespace hub::platform {
namespace {

using namespace std::string_literals;

// The entry limit for the ZipArchive tests; their archives hold at most four entries, so it never
// refuses them.
constexpr std::uint64_t ENTRY_LIMIT = 16;

// The archive's bytes in memory, with every read the directory reader asks for written down.
class CountingSource final : public ByteSource {
  public:
    explicit CountingSource(std::string bytes) : bytes_(std::move(bytes)) {}
    std::uint64_t size() const override { return bytes_.size(); }
    // Each request is counted before the bounds check, so a refused read still adds to requested
    // and largest; comparing size with bytes_.size() - offset, after offset is known to fit,
    // cannot overflow the way offset + size could.
    bool read_at(std::uint64_t offset, std::size_t size, std::string& out) const override {
        requested += size;
        largest = std::max(largest, size);
        if (offset > bytes_.size() || size > bytes_.size() - offset) return false;
        out.assign(bytes_, offset, size);
        return true;
    }
    // Mutable because read_at is const; the tests read both counters after the reader returns.
    mutable std::uint64_t requested = 0;
    mutable std::size_t largest = 0;

  private:
    std::string bytes_;
};

// A lone end record, as a hostile file may be: nothing but its 22 bytes.
constexpr auto end_record = testing::end_of_directory_record;

std::vector<testing::ZipMember> numbered_files(int count) {
    std::vector<testing::ZipMember> members;
    for (int i = 0; i < count; ++i) members.push_back(testing::file_member(std::to_string(i), ""));
    return members;
}

// What the end record declares is weighed against the file and the entry limit before the
// directory is read: a hostile declaration costs neither a large read nor a large allocation.
TEST(CentralDirectory, ADeclaredDirectoryIsWeighedBeforeItIsRead) {
    struct Case {
        const char* name;
        std::string bytes;
        std::uint64_t limit;
        DirectoryFailure failure;
    };
    // The first two files are only the end record, so the declared 209,715,200 or near 4 GiB
    // directory cannot fit; 1000 records of at least 46 bytes need 46,000 bytes, not 4000; a
    // directory at offset 100 of 4000 bytes would end at 4100, past the end record at 4000; 2000
    // entries against a limit of 1999 is the one case failing on the limit.
    const Case cases[] = {
        {"a 22-byte file declaring a 200 MiB directory", end_record(0xFFFE, 200u << 20, 0), 100000,
         DirectoryFailure::Unreadable},
        {"a 22-byte file declaring a 4 GiB directory", end_record(0xFFFE, 0xFFFFFFFE, 0), 100000,
         DirectoryFailure::Unreadable},
        {"more entries than the directory can hold",
         std::string(4000, 'x') + end_record(1000, 4000, 0), 100000, DirectoryFailure::Unreadable},
        {"a directory reaching past its end record",
         std::string(4000, 'x') + end_record(1, 4000, 100), 100000, DirectoryFailure::Unreadable},
        {"more entries than the limit", testing::zip_bytes(numbered_files(2000)), 1999,
         DirectoryFailure::TooManyEntries},
    };
    for (const Case& c : cases) {
        const CountingSource source(c.bytes);
        const auto records = read_central_directory(source, c.limit);
        ASSERT_FALSE(records) << c.name;
        EXPECT_EQ(records.error(), c.failure) << c.name;
        // Only the end record and the comment space before it were read.
        EXPECT_LE(source.requested, 22u + 0xFFFFu) << c.name;
        // No single request may exceed the file itself, e.g. 22 bytes for the first two cases,
        // whatever size they declare.
        EXPECT_LE(source.largest, c.bytes.size()) << c.name;
    }
}

TEST(CentralDirectory, TheDirectoryIsReadOnceAndAtTheLimitInFull) {
    const std::string bytes = testing::zip_bytes(numbered_files(2000));
    const CountingSource source(bytes);
    const auto records = read_central_directory(source, 2000);
    ASSERT_TRUE(records);
    ASSERT_EQ(records->size(), 2000u);
    EXPECT_EQ(records->back().raw_name, "1999");
    // The end record and comment search reads at most 22 + 0xFFFF = 65,557 bytes, or the whole
    // file when it is smaller.
    const std::uint64_t tail = std::min<std::uint64_t>(bytes.size(), 22 + 0xFFFF);
    // Each of the 2000 records has 46 fixed bytes plus its name: 1000 four-digit, 900 three-digit,
    // 90 two-digit and 10 one-digit names, 92,000 + 4000 + 2700 + 180 + 10 = 98,890 bytes;
    // equality with the count shows the directory was read only once.
    const std::uint64_t directory = 2000 * 46 + 4 * 1000 + 3 * 900 + 2 * 90 + 10;
    EXPECT_EQ(source.requested, tail + directory);
}

TEST(ZipArchive, ReportsStoredNamesFlagsAttributesAndSizes) {
    testing::TempDir dir;
    testing::ZipMember encrypted = testing::file_member("secret", "x");
    // Bit 0 of the general purpose flags is the ZIP encryption bit.
    encrypted.flags = 1;
    testing::ZipMember declared = testing::folder_member("big/");
    // A folder has no data, yet its declared size is reported as stored.
    declared.declared_size = 123456789;
    // The s suffix keeps the embedded NUL; a plain literal would end the name at "a".
    testing::write_zip(dir / "a.zip", {testing::file_member("a\0b.txt"s, "data", true), encrypted,
                                       declared, testing::symlink_member("link", "/etc")});
    auto zip = ZipArchive::open(dir / "a.zip", ENTRY_LIMIT);
    ASSERT_TRUE(zip) << zip.error().description;
    ASSERT_EQ(zip->size(), 4u);
    // The NUL stays where it was stored; the library alone would show another character.
    EXPECT_EQ(zip->entry(0).raw_name, "a\0b.txt"s);
    EXPECT_EQ(zip->find("a\0b.txt"s), 0u);
    // Lookup matches the stored bytes exactly, so a name with the NUL replaced finds nothing.
    EXPECT_EQ(zip->find("a b.txt"), std::nullopt);
    EXPECT_FALSE(zip->entry(0).encrypted);
    EXPECT_TRUE(zip->entry(1).encrypted);
    EXPECT_TRUE(zip->entry(2).is_folder());
    EXPECT_EQ(zip->entry(2).declared_size, 123456789u);
    EXPECT_TRUE(zip->entry(3).is_symlink());
    EXPECT_FALSE(zip->entry(0).is_symlink());

    auto data = zip->open_entry(0);
    ASSERT_TRUE(data);
    char buffer[16];
    std::string read;
    // Reads 16 bytes at a time until a read returns 0; any failed read ends the test.
    for (;;) {
        auto got = data->read(buffer);
        ASSERT_TRUE(got);
        if (*got == 0) break;
        read.append(buffer, *got);
    }
    EXPECT_EQ(read, "data");
}

TEST(ZipArchive, OpenFailuresAreToldApart) {
    testing::TempDir dir;
    auto missing = ZipArchive::open(dir / "missing.zip", ENTRY_LIMIT);
    ASSERT_FALSE(missing);
    // A file that cannot be opened is CannotOpen, while one that opens but is not an archive is
    // Unreadable.
    EXPECT_EQ(missing.error().failure, ZipOpenFailure::CannotOpen);
    testing::write_file(dir / "junk.zip", "not an archive at all");
    auto junk = ZipArchive::open(dir / "junk.zip", ENTRY_LIMIT);
    ASSERT_FALSE(junk);
    EXPECT_EQ(junk.error().failure, ZipOpenFailure::Unreadable);
}

// Cut and flipped archives are refused or read, never a crash (run under the sanitizers too).
TEST(ZipArchive, SurvivesDamagedArchives) {
    testing::TempDir dir;
    const std::string good =
        testing::zip_bytes({testing::folder_member("d/"),
                            testing::file_member("d/a.txt", std::string(3000, 'a'), true),
                            testing::file_member("b", "plain")});
    // A fixed seed makes every run apply the same damage.
    std::mt19937 random(7);
    for (int round = 0; round < 600; ++round) {
        std::string bytes = good;
        // Every third round cuts the archive to a random shorter length, possibly empty.
        if (round % 3 == 0) bytes.resize(random() % bytes.size());
        // One to six random bytes are then overwritten, unless nothing is left.
        for (int i = 0, n = 1 + static_cast<int>(random() % 6); i < n && !bytes.empty(); ++i)
            bytes[random() % bytes.size()] = static_cast<char>(random());
        testing::write_file(dir / "z.zip", bytes);
        auto zip = ZipArchive::open(dir / "z.zip", ENTRY_LIMIT);
        if (!zip) continue;
        for (std::size_t e = 0; e < zip->size(); ++e) {
            auto data = zip->open_entry(e);
            if (!data) continue;
            char buffer[512];
            // At most 64 reads of 512 bytes per entry, bounding the work when damage declares a
            // large size.
            for (int chunks = 0; chunks < 64; ++chunks) {
                auto got = data->read(buffer);
                if (!got || *got == 0) break;
            }
        }
    }
}

}  // namespace
}  // namespace hub::platform
