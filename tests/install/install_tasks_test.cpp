// The blocking tasks behind the commands, in process: a staged package goes through the check, the
// installer and the record; the workspace never outlives the install.

#include "install/install_tasks.hpp"

#include <gtest/gtest.h>

#include "fake_package_checks.hpp"
#include "install/factory_library.hpp"
#include "install/install_fixture.hpp"
#include "install/installed_record.hpp"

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
    std::vector<std::string> staging_names() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(staging()))
            names.push_back(e.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }
    InstallStatus status(std::optional<std::string> latest) {
        auto state = update_state_task(app, "tone", latest);
        EXPECT_TRUE(state) << state.error().message;
        return state ? state->status : InstallStatus::Unknown;
    }
};

TEST_F(InstallTasks, InstallRecordReinstallAndUninstall) {
    stage(SHA_A, signed_module(OUR_SUBJECT, "1.0.0"));
    auto first = install_request_task(app, "tone", "plugin", SHA_A);
    ASSERT_TRUE(first) << first.error().message;
    EXPECT_EQ(first->version, "1.0.0");
    EXPECT_EQ(staging_names(), std::vector<std::string>{SHA_A + ".zip"});
    EXPECT_EQ(status("1.0.0"), InstallStatus::UpToDate);
    EXPECT_EQ(status("1.0.1"), InstallStatus::UpdateAvailable);
    EXPECT_EQ(status(std::nullopt), InstallStatus::NoRelease);

    stage(SHA_B, signed_module(OUR_SUBJECT, "1.0.1"));
    auto second = install_request_task(app, "tone", "plugin", SHA_B);
    ASSERT_TRUE(second) << second.error().message;
    auto list = read_installed_record(app);
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 1u);
    EXPECT_EQ((*list)[0].version, "1.0.1");
    EXPECT_EQ(status("1.0.1"), InstallStatus::UpToDate);

    ASSERT_TRUE(uninstall_task(app, "tone"));
    EXPECT_FALSE(fs::exists(plugins() / "Tone.vst3"));
    EXPECT_EQ(status("1.0.1"), InstallStatus::NotInstalled);
    EXPECT_EQ(staging_names(), (std::vector<std::string>{SHA_A + ".zip", SHA_B + ".zip"}));
}

TEST_F(InstallTasks, AFailedInstallLeavesNoWorkspaceAndNoRecord) {
    stage(SHA_A, signed_module(OUR_SUBJECT, "1.0.0"));
    make_bundle(plugins(), "Tone.vst3", signed_module(OTHER_SUBJECT));
    auto refused = install_request_task(app, "tone", "plugin", SHA_A);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, ErrorKind::Untrusted);
    EXPECT_EQ(staging_names(), std::vector<std::string>{SHA_A + ".zip"});
    EXPECT_FALSE(fs::exists(record_file()));

    // An unsigned package is refused by the package check, before any workspace exists.
    stage(SHA_B, "unsigned");
    EXPECT_EQ(install_request_task(app, "drum", "plugin", SHA_B).error(),
              hub_error(ErrorKind::Untrusted, "That Windows plug-in is not signed."));
}

TEST_F(InstallTasks, TheFactoryLibraryIsReportedOnlyForVelmar) {
    const fs::path factory = temp / "roaming/ZORVA Works/Content/velmar_factory";
    write_file(factory / FACTORY_MARKER_NAME, "{}");
    records::Installed record{std::string(FACTORY_CONTENT_SLUG),
                              records::ItemKind::Content,
                              {},
                              {(factory / FACTORY_MARKER_NAME).string()},
                              "1.2.0",
                              factory.string()};
    ASSERT_TRUE(write_installed_record(app, {record}));
    auto found = factory_library_task(app, "velmar");
    ASSERT_TRUE(found);
    ASSERT_TRUE(*found);
    EXPECT_EQ((*found)->version, "1.2.0");
    auto none = factory_library_task(app, "velmar_factory");
    ASSERT_TRUE(none);
    EXPECT_FALSE(*none);
}

TEST_F(InstallTasks, APlugInDownloadIsCheckedAsAWindowsPackage) {
    stage(SHA_A, signed_module(OUR_SUBJECT, "1.0.0"));
    auto signer = verify_staged_download_task(staging() / (SHA_A + ".zip"), "tone", "1.0.0", false);
    ASSERT_TRUE(signer) << signer.error().message;
    EXPECT_EQ(signer->subject, OUR_SUBJECT);
}

}  // namespace
}  // namespace hub::install::testing
