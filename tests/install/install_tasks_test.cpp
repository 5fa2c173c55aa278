// The blocking tasks behind the commands, in process: a staged package goes through the check, the
// installer and the record; the workspace never outlives the install.

#include "install/install_tasks.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "fake_package_checks.hpp"
#include "install/factory_library.hpp"
#include "install/install_fixture.hpp"
#include "install/installed_record.hpp"
#include "install/work_folders.hpp"
#include "platform/process/process_id.hpp"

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

// A process id that no running process has: a child that has ended and been reaped.
std::uint32_t ended_process_id() {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return static_cast<std::uint32_t>(child);
}

// A running process of another program, ended when dropped.
class OtherProgram {
  public:
    OtherProgram() {
        int ready[2];
        EXPECT_EQ(::pipe2(ready, O_CLOEXEC), 0);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::execl("/bin/sleep", "sleep", "600", nullptr);
            ::_exit(127);
        }
        ::close(ready[1]);
        // The write end closes with the exec, so the child runs the other program from here on.
        char byte = 0;
        EXPECT_EQ(::read(ready[0], &byte, 1), 0);
        ::close(ready[0]);
    }
    ~OtherProgram() {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    std::uint32_t id() const { return static_cast<std::uint32_t>(pid_); }

  private:
    pid_t pid_ = -1;
};

// Closing or killing the program during an install leaves its work folders, each a full copy; the
// next install sweeps those of ended processes, and never what may be the user's only copy.
TEST_F(InstallTasks, AnInstallRemovesWorkFoldersOfEndedProcessesOnly) {
    const fs::path content = temp / "roaming/ZORVA Works/Content";
    const std::string ended = std::to_string(ended_process_id());
    const OtherProgram other;
    const std::string running_other = std::to_string(other.id());
    const std::string ours = std::to_string(platform::current_process_id());
    const std::vector<fs::path> swept = {
        staging() / ("open-" + ended + "-3"),
        staging() / ("open-" + running_other + "-4"),
        content / (".velmar-factory-incoming-" + ended + "-5"),
    };
    const std::vector<fs::path> kept = {
        staging() / ("open-" + ours + "-900"),
        staging() / ("open-" + ended + "-x"),
        staging() / ("open-" + ended),
        content / (".velmar-factory-previous-" + ended + "-5"),
        content / ("velmar_factory-incoming-" + ended + "-5"),
        plugins() / ".Other.vst3.outgoing",
    };
    for (const auto& folder : swept) write_file(folder / "Samples/Kick.wav", "copy");
    for (const auto& folder : kept) write_file(folder / "Samples/Kick.wav", "copy");
    // A link of such a name is not a folder of ours; what it points to stays too.
    write_file(temp / "elsewhere/keep.wav", "keep");
    fs::create_directory_symlink(temp / "elsewhere", staging() / ("open-" + ended + "-6"));

    stage(SHA_A, signed_module(OUR_SUBJECT, "1.0.0"));
    ASSERT_TRUE(install_request_task(app, "tone", "plugin", SHA_A, fake_package_checks()));
    for (const auto& folder : swept) EXPECT_FALSE(fs::exists(folder)) << folder;
    for (const auto& folder : kept) EXPECT_TRUE(fs::exists(folder / "Samples/Kick.wav")) << folder;
    EXPECT_TRUE(fs::is_symlink(staging() / ("open-" + ended + "-6")));
    EXPECT_EQ(read_file(temp / "elsewhere/keep.wav"), "keep");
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
