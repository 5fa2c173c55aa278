// The self-update's installer file is private to this user: a new folder only the user may enter,
// a new file only the user may read, write and run, never written over or through what is there.
// It is not forced to storage before it starts (it runs at once from the same machine's files; a
// crash makes it moot).

#include "platform/updater/installer_launch.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "support/scoped_environment.hpp"
#include "support/storage_syncs.hpp"
#include "support/temp_dir.hpp"

namespace hub::platform {
namespace {

namespace fs = std::filesystem;
using hub::testing::Environment;
using hub::testing::read_file;
using hub::testing::TempDir;
using hub::testing::write_file;

constexpr std::string_view INSTALLER = "#!/bin/sh\necho installing\n";

// No mask, so that the modes the writer asks for are the modes on disk.
class NoFileMask {
  public:
    NoFileMask() : saved_(::umask(0)) {}
    ~NoFileMask() { ::umask(saved_); }

  private:
    mode_t saved_;
};

TEST(InstallerFile, IsWrittenWhereOnlyThisUserMayReachIt) {
    TempDir temp;
    Environment env;
    env.set("TMPDIR", temp.path().string());
    const NoFileMask no_mask;
    auto written = write_installer(INSTALLER);
    ASSERT_TRUE(written) << written.error().message;
    EXPECT_EQ(written->parent_path().parent_path(), temp.path());
    EXPECT_EQ(fs::symlink_status(written->parent_path()).permissions(), fs::perms::owner_all);
    EXPECT_EQ(fs::symlink_status(*written).type(), fs::file_type::regular);
    EXPECT_EQ(fs::symlink_status(*written).permissions(), fs::perms::owner_all);
    EXPECT_EQ(read_file(*written), INSTALLER);
}

TEST(InstallerFile, NeverWritesOverOrThroughWhatIsAlreadyThere) {
    TempDir temp;
    const NoFileMask no_mask;
    write_file(temp / "victim", "someone else's");
    write_file(temp / "existing", "someone else's");
    fs::create_symlink(temp / "victim", temp / "link");
    fs::create_symlink(temp / "nowhere", temp / "dangling");
    for (const char* name : {"existing", "link", "dangling"}) {
        auto written = write_private_executable(temp / name, INSTALLER);
        ASSERT_FALSE(written) << name;
        EXPECT_TRUE(written.error().message.starts_with("could not write the installer: ")) << name;
    }
    EXPECT_EQ(read_file(temp / "existing"), "someone else's");
    EXPECT_EQ(read_file(temp / "victim"), "someone else's");
    EXPECT_TRUE(fs::is_symlink(temp / "link"));
    EXPECT_FALSE(fs::exists(temp / "nowhere"));
}

TEST(InstallerLaunch, TheInstallerIsWrittenAndStartedWithoutForcingItToStorage) {
    TempDir dir;
    const Environment env({{"TMPDIR", dir.path().string()}});
    const int before = hub::testing::storage_syncs();
    ASSERT_TRUE(start_installer_detached("#!/bin/sh\nexit 0\n", {"--quiet"}));
    EXPECT_EQ(hub::testing::storage_syncs() - before, 0);
    int installers = 0;
    for (const auto& folder : fs::directory_iterator(dir.path()))
        installers += fs::is_regular_file(folder.path() / "installer");
    EXPECT_EQ(installers, 1);
}

}  // namespace
}  // namespace hub::platform
