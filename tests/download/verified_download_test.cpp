// A real signed plug-in package staged end to end, and a package that stays when its check
// could not run.
#include "download_harness.hpp"
#include "support/code_signing.hpp"
#include "support/pe_module.hpp"
#include "support/plugin_package.hpp"
#include "support/temp_dir.hpp"

namespace hub::download_test {
namespace {

// zeta.zip: one VST3 bundle whose module the build's publisher signed; empty without the
// build's code-signing root.
std::string signed_zeta() {
    auto root = testing::build_code_signing();
    if (!root || !testing::have_signing_tools()) return {};
    testing::PluginPackage package;
    package.bundle = "Zeta.vst3";
    testing::PeModuleOptions module;
    module.product_version = "3.1.0";
    package.module =
        testing::signed_bytes(testing::make_pe_module(module), "Zeta.vst3", root->publisher);
    return testing::zip_bytes(testing::plugin_package_members(package));
}

std::map<std::string, std::string> files_with_signed_zeta() {
    auto files = sample_files();
    files["zeta.zip"] = signed_zeta();
    return files;
}

class VerifiedDownloadTest : public DownloadTest {
  protected:
    VerifiedDownloadTest() : DownloadTest(files_with_signed_zeta()) {}
    void SetUp() override {
        if (release("zeta.zip").empty()) GTEST_SKIP() << "no code-signing root in this build";
    }
};

TEST_F(VerifiedDownloadTest, PackageIsStagedVerifiedAndReusedAfterACheckThatCouldNotRun) {
    const std::string bytes = release("zeta.zip");
    const std::string hex = devservice_test::sha256_hex(bytes);
    const fs::path staged = staging() / (hex + ".zip");

    // A check that cannot come to a verdict is no verdict on the package, which stays for the
    // next attempt.
    testing::TempDir tools;
    for (const auto& check : testing::unrunnable_signature_checks(tools.path())) {
        auto broken = signed_in_hub({check.env.begin(), check.env.end()});
        const Json failed = broken->call("download_product", {{"productSlug", "zeta"}});
        ASSERT_TRUE(failed.contains("reject")) << check.name << ": " << failed.dump();
        EXPECT_EQ(failed["reject"]["kind"], "internal") << check.name << ": " << failed.dump();
        EXPECT_TRUE(failed["reject"]["message"].get<std::string>().starts_with(
            "Something went wrong: " + check.cause))
            << check.name << ": " << failed.dump();
        EXPECT_TRUE(fs::is_regular_file(staged)) << check.name;
        broken->finish();
    }

    // The check needs no temporary folder.
    auto h = signed_in_hub({{"TMPDIR", (tools / "no-such-folder").string()}});
    clear_requests();
    const Json answer = h->call("download_product", {{"productSlug", "zeta"}});
    ASSERT_TRUE(answer.contains("ok")) << answer.dump();
    const Json& result = answer["ok"];
    EXPECT_EQ(result["product_slug"], "zeta");
    EXPECT_EQ(result["version"], "3.1.0");
    EXPECT_EQ(result["file_name"], "Zeta-3.1.0.zip");
    EXPECT_EQ(result["sha256"], hex);
    EXPECT_EQ(result["byte_size"], bytes.size());
    EXPECT_EQ(result["path"], staged.string());
    EXPECT_EQ(result["team_id"], testing::expected_publisher_subject());
    EXPECT_TRUE(result["origin"].get<std::string>().starts_with(
        testing::expected_publisher_subject() + " ("));
    // The kept package was reused: nothing was fetched.
    EXPECT_TRUE(file_requests().empty());
    EXPECT_TRUE(fs::is_regular_file(staged));
    EXPECT_EQ(staged_names(), std::vector<std::string>{hex + ".zip"});

    // Fetched afresh once the staged copy is gone, with its progress to the end.
    fs::remove(staged);
    EXPECT_EQ(h->call("download_product", {{"productSlug", "zeta"}}), answer);
    EXPECT_EQ(file_requests().size(), 1u);
    h->finish();
    const auto events = progress_events(*h);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back()["received"], bytes.size());
}

}  // namespace
}  // namespace hub::download_test
