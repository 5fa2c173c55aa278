// The test of a picked folder, in process, against real folders.

#include "preferences/folder_check.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "case_names.hpp"
#include "preferences_fixture.hpp"

namespace hub::preferences::testing {
namespace {

// Fixture that reuses the preferences environment and adds only the name of the probe file that
// validate_folder writes into the folder it checks.
class FolderCheck : public PreferencesTest {
  protected:
    fs::path test_file(const fs::path& folder) const {
        // The probe name ends in this process's id, so a test can put a leftover file, a link or a
        // pipe at exactly the name the check will open.
        return folder / (".zorva-write-test-" + std::to_string(::getpid()));
    }
};

// "new/deeper" does not exist yet, so passing shows the check creates the missing parents as well
// as the folder, then removes its probe so that the folder ends up empty.
TEST_F(FolderCheck, AWritableFolderPassesAndKeepsNoTestFile) {
    const auto folder = temp / "new/deeper";
    ASSERT_TRUE(validate_folder(folder));
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_TRUE(names_in(folder).empty());
}

// A regular file already at the probe name counts as one the check left behind before: it is
// replaced and removed, not refused.
TEST_F(FolderCheck, ALeftoverTestFileIsOursAndIsRemoved) {
    write_file(test_file(temp.path()), "left over");
    ASSERT_TRUE(validate_folder(temp.path()));
    EXPECT_FALSE(fs::exists(test_file(temp.path())));
}

// Opening the probe name does not follow a link: the check fails with ELOOP (os error 40), the
// link's target keeps its text, and the link itself stays in place.
TEST_F(FolderCheck, ALinkUnderTheTestFileNameIsNeverFollowed) {
    const auto victim = temp / "victim.txt";
    write_file(victim, "precious");
    const auto folder = temp / "picked";
    fs::create_directories(folder);
    fs::create_symlink(victim, test_file(folder));

    auto checked = validate_folder(folder);
    ASSERT_FALSE(checked);
    EXPECT_EQ(checked.error().message,
              "Something went wrong: " + folder.string() +
                  " is not writable: Too many levels of symbolic links (os error 40)");
    EXPECT_EQ(read_file(victim), "precious");
    EXPECT_TRUE(fs::is_symlink(test_file(folder)));
}

// Opening a FIFO for writing would normally wait for a reader; ENXIO (os error 6) is what POSIX
// gives a non-blocking write open of a FIFO that has no reader, so the check fails at once.
TEST_F(FolderCheck, APipeUnderTheTestFileNameIsRefusedWithoutWaiting) {
    ASSERT_EQ(::mkfifo(test_file(temp.path()).c_str(), 0600), 0);
    auto checked = validate_folder(temp.path());
    ASSERT_FALSE(checked);
    EXPECT_EQ(checked.error().message,
              "Something went wrong: " + temp.path().string() +
                  " is not writable: No such device or address (os error 6)");
}

struct RefusedCase : hub::testing::NamedCase {
    std::string path;  // relative to the temporary folder when it starts with "@"
    std::string detail;
    bool created_after = false;
};

class RefusedFolders : public FolderCheck, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedFolders, AreRefusedWithTheirDetail) {
    write_file(temp / "file", "");
    // "@name" becomes a path under the temporary folder; any other path is used as written, so
    // "/proc" stays absolute and "relative/folder" stays relative.
    auto at = [&](std::string p) { return p.starts_with("@") ? (temp / p.substr(1)).string() : p; };
    const fs::path folder = at(GetParam().path);
    auto checked = validate_folder(folder);
    ASSERT_FALSE(checked);
    EXPECT_EQ(checked.error().kind, ErrorKind::Internal);
    std::string detail = GetParam().detail;
    // Only the first "{}" in the expected detail is replaced by the folder as passed.
    if (auto p = detail.find("{}"); p != std::string::npos) detail.replace(p, 2, folder.string());
    EXPECT_EQ(checked.error().message, "Something went wrong: " + detail);
    // Whatever the reason for the refusal, nothing new appears in the temporary folder: no probe
    // file and no half-made folder, only the file this test wrote.
    EXPECT_EQ(names_in(temp.path()), std::vector<std::string>{"file"});
}

// Relative, drive-relative, empty and non-UTF-8 paths all get one generic message; a file, or a
// path below one, fails while the folder is being made (ENOTDIR); /proc already exists but refuses
// new files (ENOENT).
INSTANTIATE_TEST_SUITE_P(
    Preferences, RefusedFolders,
    ::testing::Values(
        RefusedCase{"relative path", "relative/folder", "that folder could not be used"},
        RefusedCase{"drive relative path", "C:folder", "that folder could not be used"},
        RefusedCase{"empty path", "", "that folder could not be used"},
        RefusedCase{"path not in UTF 8", "@not-utf8-\xff", "that folder could not be used"},
        RefusedCase{"a file", "@file", "{} cannot be used: Not a directory (os error 20)"},
        RefusedCase{"below a file", "@file/sub",
                    "{} cannot be used: Not a directory (os error 20)"},
        RefusedCase{"proc", "/proc", "{} is not writable: No such file or directory (os error 2)"}),
    hub::testing::case_name);

}  // namespace
}  // namespace hub::preferences::testing
