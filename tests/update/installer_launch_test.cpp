// The hand-over's installer file: written where the installer can run it, and not forced to
// storage first (it runs at once from the same machine's files; a crash makes it moot).
#include "platform/updater/installer_launch.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/scoped_environment.hpp"
#include "support/storage_syncs.hpp"
#include "support/temp_dir.hpp"

namespace hub::platform {
namespace {

namespace fs = std::filesystem;

TEST(InstallerLaunch, TheInstallerIsWrittenAndStartedWithoutForcingItToStorage) {
    hub::testing::TempDir dir;
    const hub::testing::Environment env({{"TMPDIR", dir.path().string()}});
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
