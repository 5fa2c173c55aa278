// The blocking tasks behind the commands, in process: a staged package goes through the check, the
// installer and the record; the workspace never outlives the install.

#include "install/install_tasks.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <new>

#include "fake_package_checks.hpp"
#include "install/factory_library.hpp"
#include "install/install_fixture.hpp"
#include "install/installed_record.hpp"
#include "support/stopped_child.hpp"

namespace hub::install::testing {
namespace {

using records::InstallStatus;

const std::string SHA_A(64, 'a');
const std::string SHA_B(64, 'b');

class InstallTasks : public InstallTest {
  protected:
    fs::path staging() const { return temp / "data/app.zorvaworks.hub/staging"; }
    fs::path plugins() const { return temp / "local/Programs/Common/VST3"; }

    void stage(const std::string& sha, const std::string& module) {
        const fs::path content = temp / ("package-" + sha.substr(0, 1));
        fs::remove_all(content);
        make_bundle(content, "Tone.vst3", module);
        stage_package(staging(), sha, content);
    }
    InstallStatus status(std::optional<std::string> latest) {
        auto state = update_state_task(app, "tone", latest, fake_package_checks());
        EXPECT_TRUE(state) << state.error().message;
        return state ? state->status : InstallStatus::Unknown;
    }
};

TEST_F(InstallTasks, InstallRecordReinstallAndUninstall) {
    stage(SHA_A, signed_module(OUR_SUBJECT, "1.0.0"));
    auto first = install_request_task(app, "tone", "plugin", SHA_A, fake_package_checks());
    ASSERT_TRUE(first) << first.error().message;
    EXPECT_EQ(first->version, "1.0.0");
    EXPECT_EQ(names_in(staging()), std::vector<std::string>{SHA_A + ".zip"});
    EXPECT_EQ(status("1.0.0"), InstallStatus::UpToDate);
    EXPECT_EQ(status("1.0.1"), InstallStatus::UpdateAvailable);
    EXPECT_EQ(status(std::nullopt), InstallStatus::NoRelease);

    stage(SHA_B, signed_module(OUR_SUBJECT, "1.0.1"));
    auto second = install_request_task(app, "tone", "plugin", SHA_B, fake_package_checks());
    ASSERT_TRUE(second) << second.error().message;
    auto list = read_installed_record(app);
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 1u);
    EXPECT_EQ((*list)[0].version, "1.0.1");
    EXPECT_EQ(status("1.0.1"), InstallStatus::UpToDate);

    ASSERT_TRUE(uninstall_task(app, "tone", fake_package_checks()));
    EXPECT_FALSE(fs::exists(plugins() / "Tone.vst3"));
    EXPECT_EQ(status("1.0.1"), InstallStatus::NotInstalled);
    EXPECT_EQ(names_in(staging()), (std::vector<std::string>{SHA_A + ".zip", SHA_B + ".zip"}));
}

// Package checks that stop for good once the install's workspace is filled, as when the window is
// closed or the program killed during an install.
class StoppingChecks final : public ChecksWithOwnExtraction {
  public:
    explicit StoppingChecks(std::function<void()> stop_here) : stop_here_(std::move(stop_here)) {}
    Status extract_windows_package(const fs::path& zip,
                                   const platform::FolderHandle& workspace) const override {
        HUB_TRY(fake_package_checks().extract_windows_package(zip, workspace));
        if (fs::read_symlink(workspace.held_path()).filename().string().starts_with("open-"))
            stop_here_();
        return {};
    }

  private:
    std::function<void()> stop_here_;
};

// Package checks whose extraction fails by an exception, as when memory runs out.
class ThrowingChecks final : public ChecksWithOwnExtraction {
  public:
    Status extract_windows_package(const fs::path&, const platform::FolderHandle&) const override {
        throw std::bad_alloc();
    }
};

// A failure inside an install, however it ends, is that install's alone: the lock stays usable
// for every later install and uninstall.
TEST_F(InstallTasks, AnInstallThatThrowsLeavesTheLockUsable) {
    stage(SHA_A, signed_module(OUR_SUBJECT, "1.0.0"));
    Result<records::Installed> failed = std::unexpected(internal_error("not run"));
    EXPECT_NO_THROW(failed = install_request_task(app, "tone", "plugin", SHA_A, ThrowingChecks()));
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), internal_error("a background task failed: std::bad_alloc"));
    auto installed = install_request_task(app, "tone", "plugin", SHA_A, fake_package_checks());
    ASSERT_TRUE(installed) << installed.error().message;
    EXPECT_TRUE(uninstall_task(app, "tone", fake_package_checks()));
}

// The folders of the user's that look like work folders: in the download folder, as when it is
// ~/Downloads, and in the content folder.
class UsersFolders : public InstallTasks {
  protected:
    fs::path content() const { return temp / "roaming/ZORVA Works/Content"; }
    std::vector<fs::path> users_folders() const {
        return {staging() / "open-2024-06", staging() / "open-1-0",
                staging() / ".content-check-1-0", content() / ".velmar-factory-incoming-1-0"};
    }
    void lay_users_folders() const {
        for (const fs::path& folder : users_folders()) write_file(folder / "mine.txt", "mine");
    }
    void expect_users_folders_kept() const {
        for (const fs::path& folder : users_folders())
            EXPECT_EQ(read_file(folder / "mine.txt"), "mine") << folder;
    }
    // The work folders in the download folder, the user's aside.
    std::vector<std::string> work_folders() const {
        std::vector<std::string> names;
        for (const std::string& name : names_in(staging()))
            if (name.starts_with("open-") && name != "open-2024-06" && name != "open-1-0")
                names.push_back(name);
        return names;
    }
};

// A name and a process number prove nothing: the user's folders stay, whatever an install does.
TEST_F(UsersFolders, SurviveARefusedInstallAndASuccessfulOne) {
    lay_users_folders();
    stage(SHA_A, "unsigned");
    EXPECT_FALSE(install_request_task(app, "tone", "plugin", SHA_A, fake_package_checks()));
    expect_users_folders_kept();
    stage(SHA_B, signed_module(OUR_SUBJECT, "1.0.0"));
    auto installed = install_request_task(app, "tone", "plugin", SHA_B, fake_package_checks());
    ASSERT_TRUE(installed) << installed.error().message;
    expect_users_folders_kept();
}

// What an install killed midway leaves, a full copy, goes with the next install; the user's
// folders of the same shape stay.
TEST_F(UsersFolders, AWorkspaceOfAnInstallKilledMidwayGoesWithTheNextInstall) {
    lay_users_folders();
    stage(SHA_A, signed_module(OUR_SUBJECT, "1.0.0"));
    hub::testing::StoppedChild child([&](const std::function<void()>& stop_here) {
        const StoppingChecks checks(stop_here);
        (void)install_request_task(app, "tone", "plugin", SHA_A, checks);
    });
    ASSERT_TRUE(child.stopped());
    const pid_t killed = child.pid();
    child.kill();
    const auto left = work_folders();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_TRUE(left.front().starts_with("open-" + std::to_string(killed) + "-"));
    EXPECT_TRUE(fs::exists(staging() / left.front() / "Tone.vst3"));

    auto installed = install_request_task(app, "tone", "plugin", SHA_A, fake_package_checks());
    ASSERT_TRUE(installed) << installed.error().message;
    EXPECT_TRUE(work_folders().empty());
    expect_users_folders_kept();
}

TEST_F(InstallTasks, AFailedInstallLeavesNoWorkspaceAndNoRecord) {
    stage(SHA_A, signed_module(OUR_SUBJECT, "1.0.0"));
    make_bundle(plugins(), "Tone.vst3", signed_module(OTHER_SUBJECT));
    auto refused = install_request_task(app, "tone", "plugin", SHA_A, fake_package_checks());
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, ErrorKind::Untrusted);
    EXPECT_EQ(names_in(staging()), std::vector<std::string>{SHA_A + ".zip"});
    EXPECT_FALSE(fs::exists(record_file()));

    // An unsigned package is refused by the package check, before any workspace exists.
    stage(SHA_B, "unsigned");
    EXPECT_EQ(install_request_task(app, "drum", "plugin", SHA_B, fake_package_checks()).error(),
              hub_error(ErrorKind::Untrusted, "That Windows plug-in is not signed."));
}

TEST_F(InstallTasks, TheFactoryLibraryIsReportedOnlyForVelmar) {
    const fs::path factory = temp / "roaming/ZORVA Works/Content/velmar_factory";
    write_file(factory / package_checks::FACTORY_MARKER_NAME, "{}");
    records::Installed record{std::string(package_checks::FACTORY_CONTENT_SLUG),
                              records::ItemKind::Content,
                              {},
                              {(factory / package_checks::FACTORY_MARKER_NAME).string()},
                              "1.2.0",
                              factory.string()};
    ASSERT_TRUE(write_installed_record(app, {record}));
    auto found = factory_library_task(app, "velmar", fake_package_checks());
    ASSERT_TRUE(found);
    ASSERT_TRUE(*found);
    EXPECT_EQ((*found)->version, "1.2.0");
    auto none = factory_library_task(app, "velmar_factory", fake_package_checks());
    ASSERT_TRUE(none);
    EXPECT_FALSE(*none);
}

TEST_F(InstallTasks, APlugInDownloadIsCheckedAsAWindowsPackage) {
    stage(SHA_A, signed_module(OUR_SUBJECT, "1.0.0"));
    auto signer = verify_staged_download_task(staging() / (SHA_A + ".zip"), "tone", "1.0.0", false,
                                              fake_package_checks());
    ASSERT_TRUE(signer) << signer.error().message;
    EXPECT_EQ(signer->subject, OUR_SUBJECT);
}

}  // namespace
}  // namespace hub::install::testing
