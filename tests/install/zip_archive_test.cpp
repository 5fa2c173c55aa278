// The ZIP reader under the package checks: what it reports of each entry.

#include "platform/zip/zip_archive.hpp"

#include <gtest/gtest.h>

#include <random>

#include "support/temp_dir.hpp"
#include "support/zip_writer.hpp"

namespace hub::platform {
namespace {

using namespace std::string_literals;

// Four members are written: a name with a NUL inside, one with flag bit 0 (the ZIP encryption
// bit), a folder declaring 123456789 bytes, and a link. Each member is checked by its index in the
// order written.
TEST(ZipArchive, ReportsStoredNamesFlagsAttributesAndSizes) {
    testing::TempDir dir;
    testing::ZipMember encrypted = testing::file_member("secret", "x");
    encrypted.flags = 1;
    testing::ZipMember declared = testing::folder_member("big/");
    declared.declared_size = 123456789;
    testing::write_zip(dir / "a.zip", {testing::file_member("a\0b.txt"s, "data", true), encrypted,
                                       declared, testing::symlink_member("link", "/etc")});
    auto zip = ZipArchive::open(dir / "a.zip");
    ASSERT_TRUE(zip) << zip.error().description;
    ASSERT_EQ(zip->size(), 4u);
    // The NUL stays where it was stored; the library alone would show another character.
    EXPECT_EQ(zip->entry(0).raw_name, "a\0b.txt"s);
    // find matches the stored bytes exactly. The NUL name is found by itself, but not with a space
    // put where the NUL was.
    EXPECT_EQ(zip->find("a\0b.txt"s), 0u);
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
    // The entry is read in 16-byte chunks until read returns 0, which marks the end. A failed read
    // stops the test.
    for (;;) {
        auto got = data->read(buffer);
        ASSERT_TRUE(got);
        if (*got == 0) break;
        read.append(buffer, *got);
    }
    EXPECT_EQ(read, "data");
}

// cannot_open tells apart a file that cannot be opened at all from one that opens but is not a ZIP
// archive.
TEST(ZipArchive, OpenFailuresAreToldApart) {
    testing::TempDir dir;
    auto missing = ZipArchive::open(dir / "missing.zip");
    ASSERT_FALSE(missing);
    EXPECT_TRUE(missing.error().cannot_open);
    testing::write_file(dir / "junk.zip", "not an archive at all");
    auto junk = ZipArchive::open(dir / "junk.zip");
    ASSERT_FALSE(junk);
    EXPECT_FALSE(junk.error().cannot_open);
}

// Cut and flipped archives are refused or read, never a crash (run under the sanitizers too).
TEST(ZipArchive, SurvivesDamagedArchives) {
    testing::TempDir dir;
    const std::string good =
        testing::zip_bytes({testing::folder_member("d/"),
                            testing::file_member("d/a.txt", std::string(3000, 'a'), true),
                            testing::file_member("b", "plain")});
    // The fixed seed 7 makes the 600 rounds apply the same damage on every run. Every third round
    // also cuts the archive to a random shorter length, then 1 to 6 random bytes are overwritten.
    std::mt19937 random(7);
    for (int round = 0; round < 600; ++round) {
        std::string bytes = good;
        if (round % 3 == 0) bytes.resize(random() % bytes.size());
        // The empty() guard matters because a cut can leave zero bytes, and taking a remainder by
        // zero size would be undefined.
        for (int i = 0, n = 1 + static_cast<int>(random() % 6); i < n && !bytes.empty(); ++i)
            bytes[random() % bytes.size()] = static_cast<char>(random());
        testing::write_file(dir / "z.zip", bytes);
        auto zip = ZipArchive::open(dir / "z.zip");
        if (!zip) continue;
        for (std::size_t e = 0; e < zip->size(); ++e) {
            auto data = zip->open_entry(e);
            if (!data) continue;
            char buffer[512];
            // At most 64 chunks of 512 bytes are read per entry. This bounds the work when a
            // damaged header claims more data. A failed read or the end stops sooner.
            for (int chunks = 0; chunks < 64; ++chunks) {
                auto got = data->read(buffer);
                if (!got || *got == 0) break;
            }
        }
    }
}

}  // namespace
}  // namespace hub::platform
