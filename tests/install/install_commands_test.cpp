// The four install commands through the headless driver, with real signed packages staged in the
// download folder: install, reinstall, refusals, state across versions and uninstall.

#include <gtest/gtest.h>

#include "base/json_quote.hpp"
#include "case_names.hpp"
#include "support/code_signing.hpp"
#include "support/hub_invoke_runner.hpp"
#include "support/pe_module.hpp"
#include "support/plugin_package.hpp"
#include "support/temp_dir.hpp"
#include "support/zip_writer.hpp"
#include "tree_snapshot.hpp"

namespace hub::install::testing {
namespace {

namespace fs = std::filesystem;
using hub::testing::ChildOptions;
using hub::testing::InvokeRun;
using hub::testing::names_in;
using hub::testing::Publisher;
using hub::testing::read_file;
using hub::testing::request;
using hub::testing::TempDir;
using hub::testing::write_file;

// Staged files are named by a 64-character lowercase hex digest; the refusal table shows that
// capitals or 63 characters are refused, so these two names pass the form check and differ only in
// their letter.
const std::string SHA_A(64, 'a');
const std::string SHA_B(64, 'b');
// Only the start of an internal-error reply: tests either append the message and the closing quote
// and brace, or compare with starts_with where the message ends in text that varies.
const std::string INTERNAL = R"(reject {"kind":"internal","message":"Something went wrong: )";
// Start of an untrusted refusal; callers append the message and then "\"}" to close it.
const std::string UNTRUSTED = R"(reject {"kind":"untrusted","message":")";

// Text as the reply's JSON string writes it, without the quotes around it.
std::string in_reply(std::string_view text) {
    // json_string quotes and escapes the text; dropping the first and last character removes the
    // surrounding quotes. For example, a"b becomes "a\"b" and then a\"b, which is how it appears
    // inside a reply.
    const std::string quoted = json_string(text);
    return quoted.substr(1, quoted.size() - 2);
}

// Each test gets its own temporary folder. The env map below points every per-user and program
// folder variable into it, so the driver child touches nothing outside.
class InstallCommands : public ::testing::Test {
  protected:
    void SetUp() override {
        auto root = hub::testing::build_code_signing();
        // Real signed modules need both the code-signing root and the signing tools, so the whole
        // suite is skipped when either is missing.
        if (!root || !hub::testing::have_signing_tools()) GTEST_SKIP() << "no code-signing root";
        publisher = root->publisher;
        other = root->other_publisher;
        subject = hub::testing::expected_publisher_subject();
    }

    // These paths must agree with the env entries below: staging lies under XDG_DATA_HOME, plugins
    // under LOCALAPPDATA, and the record under XDG_CONFIG_HOME. Changing one side alone makes the
    // tests look in the wrong place.
    fs::path staging() const { return temp / "data/app.zorvaworks.hub/staging"; }
    fs::path plugins() const { return temp / "local/Programs/Common/VST3"; }
    fs::path bundle() const { return plugins() / "Echo.vst3"; }
    fs::path record() const { return temp / "config/app.zorvaworks.hub/installed.json"; }

    // The product version written into the module is the version the install reports, and the
    // signer decides whether the bundle counts as ours.
    std::string module(const std::string& version, const Publisher& who) const {
        hub::testing::PeModuleOptions options;
        options.product_version = version;
        return hub::testing::signed_bytes(hub::testing::make_pe_module(options), "module.dll", who);
    }
    // Stages `bundle_name` (Echo.vst3) at `version`, signed by `who`, as "{sha}.zip".
    void stage(const std::string& sha, const std::string& version, const Publisher& who,
               const std::string& bundle_name = "Echo.vst3") {
        // The resource holds "skin " plus the version, so a test can tell which package's files
        // are on disk after a reinstall.
        hub::testing::PluginPackage package;
        package.bundle = bundle_name;
        package.module = module(version, who);
        package.resources = {{"Contents/Resources/skin.txt", "skin " + version}};
        fs::create_directories(staging());
        hub::testing::write_zip(staging() / (sha + ".zip"),
                                hub::testing::plugin_package_members(package));
    }

    // Each call starts a new driver child with the env as it stands now, so changes made to env
    // between calls apply to the next run only. A nonzero exit is reported, but the result is
    // still returned.
    InvokeRun run(const std::vector<std::string>& lines) {
        ChildOptions options;
        options.env = env;
        auto result = hub::testing::run_hub_invoke(lines, options);
        EXPECT_EQ(result.exit_code, 0) << result.err;
        return result;
    }
    // Sends a single request and returns the answer numbered 1, the reply to that request.
    std::string one(std::string_view command, std::string_view args) {
        return run({request(command, args)}).answer(1);
    }
    // The slug and sha are pasted into the JSON unescaped; the refusal table relies on this to
    // send malformed values.
    std::string install(const std::string& sha, std::string_view slug = "echo") {
        return one("install_product", R"({"productSlug":")" + std::string(slug) +
                                          R"(","productKind":"plugin","sha256":")" + sha + "\"}");
    }
    // latest is raw JSON, so callers pass a quoted version such as "\"1.2.0\"" or the bare word
    // null.
    std::string update_state(std::string_view latest) {
        return one("update_state",
                   R"({"productSlug":"echo","latestVersion":)" + std::string(latest) + "}");
    }
    // The bundle's id is the expected publisher subject, and the bundle path appears twice: once
    // as the bundle's path and once as the product's path. The files list is empty for a plug-in.
    std::string installed_json(const std::string& version) const {
        const std::string path = bundle().string();
        return R"({"product_slug":"echo","kind":"plugin","bundles":[{"name":"Echo.vst3","id":")" +
               subject + R"(","path":")" + path + R"(","format":"vst3"}],"files":[],"version":")" +
               version + R"(","path":")" + path + "\"}";
    }

    TempDir temp;
    Publisher publisher, other;
    std::string subject;
    std::map<std::string, std::optional<std::string>> env{
        {"APPDATA", (temp / "roaming").string()},
        {"LOCALAPPDATA", (temp / "local").string()},
        {"XDG_CONFIG_HOME", (temp / "config").string()},
        {"XDG_DATA_HOME", (temp / "data").string()},
        {"HOME", (temp / "home").string()},
        {"ProgramFiles", (temp / "programs").string()}};
};

TEST_F(InstallCommands, AStagedPackageInstallsShowsCurrentAndUninstalls) {
    stage(SHA_A, "1.2.0", publisher);
    EXPECT_EQ(install(SHA_A), "ok " + installed_json("1.2.0"));
    EXPECT_EQ(read_file(bundle() / "Contents/Resources/skin.txt"), "skin 1.2.0");
    // The workspace is gone; the staged file stays.
    EXPECT_EQ(names_in(staging()), std::vector<std::string>{SHA_A + ".zip"});

    EXPECT_EQ(one("install_state", R"({"productSlug":"echo"})"),
              R"(ok {"product_slug":"echo","installed":)" + installed_json("1.2.0") +
                  R"(,"system_wide_copies":[],"factory":null})");
    EXPECT_EQ(
        update_state(R"("1.2.0")"),
        R"(ok {"product_slug":"echo","installed_version":"1.2.0","latest_version":"1.2.0","status":"up_to_date"})");
    // A textual comparison would rank "1.10.0" below "1.2.0". Expecting update_available here
    // shows the versions are compared part by part as numbers.
    EXPECT_EQ(
        update_state(R"("1.10.0")"),
        R"(ok {"product_slug":"echo","installed_version":"1.2.0","latest_version":"1.10.0","status":"update_available"})");
    EXPECT_EQ(
        update_state("null"),
        R"(ok {"product_slug":"echo","installed_version":"1.2.0","latest_version":null,"status":"no_release"})");

    EXPECT_EQ(one("uninstall_product", R"({"productSlug":"echo"})"), "ok null");
    EXPECT_FALSE(fs::exists(bundle()));
    // After an uninstall the record is left as an empty list rather than removed.
    EXPECT_EQ(read_file(record()), "[]");
    EXPECT_EQ(
        update_state(R"("1.2.0")"),
        R"(ok {"product_slug":"echo","installed_version":null,"latest_version":"1.2.0","status":"not_installed"})");
}

TEST_F(InstallCommands, AReinstallReplacesOurOwnBundle) {
    stage(SHA_A, "1.0.0", publisher);
    stage(SHA_B, "1.1.0", publisher);
    // One driver run each: commands of one run may start in any order.
    EXPECT_EQ(install(SHA_A), "ok " + installed_json("1.0.0"));
    EXPECT_EQ(install(SHA_B), "ok " + installed_json("1.1.0"));
    EXPECT_EQ(read_file(bundle() / "Contents/Resources/skin.txt"), "skin 1.1.0");
    EXPECT_EQ(names_in(plugins()), std::vector<std::string>{"Echo.vst3"});
    // Nothing of the first version is left in the record; the reinstall replaced its entry instead
    // of adding a second one.
    EXPECT_EQ(read_file(record()).find("1.0.0"), std::string::npos);
}

TEST_F(InstallCommands, AnotherPublishersBundleIsNeverReplaced) {
    // The staged package signed by the other publisher is never installed; it is only checked
    // afterwards as one of the files that stay.
    stage(SHA_A, "1.0.0", other);
    // Their bundle, placed by hand where ours would go.
    write_file(bundle() / "Contents/x86_64-win/Echo.vst3", module("3.0.0", other));
    // The snapshot is taken after their bundle is placed, so any write into the plug-in folder
    // during the refused install shows up as a difference.
    const std::string before = tree_snapshot(plugins());
    stage(SHA_B, "1.0.0", publisher);
    EXPECT_EQ(install(SHA_B),
              UNTRUSTED +
                  "There is already a different plug-in called Echo.vst3 in your VST3 "
                  "folder. Nothing was changed \u2014 please move it aside first.\"}");
    EXPECT_EQ(tree_snapshot(plugins()), before);
    EXPECT_FALSE(fs::exists(record()));
    EXPECT_EQ(names_in(staging()), (std::vector<std::string>{SHA_A + ".zip", SHA_B + ".zip"}));
}

TEST_F(InstallCommands, UninstallLeavesAReplacedBundleAndKeepsOneThatCannotBeChecked) {
    stage(SHA_A, "1.0.0", publisher);
    ASSERT_EQ(install(SHA_A), "ok " + installed_json("1.0.0"));

    // The verifier cannot run: the bundle stays on disk and in the record.
    env["PATH"] = (temp / "no-tools").string();
    const std::string unchecked = one("uninstall_product", R"({"productSlug":"echo"})");
    env.erase("PATH");
    EXPECT_TRUE(unchecked.starts_with(INTERNAL + bundle().string() +
                                      " could not be checked, so it was kept: "))
        << unchecked;
    EXPECT_TRUE(fs::exists(bundle()));
    EXPECT_NE(read_file(record()).find("Echo.vst3"), std::string::npos);

    // Another publisher's build of the same name: left alone, dropped from the record.
    write_file(bundle() / "Contents/x86_64-win/Echo.vst3", module("1.0.0", other));
    EXPECT_EQ(one("uninstall_product", R"({"productSlug":"echo"})"),
              INTERNAL + bundle().string() +
                  " is no longer the plug-in the Hub installed, so it was left alone.\"}");
    EXPECT_TRUE(fs::exists(bundle()));
    EXPECT_EQ(read_file(record()), "[]");
}

// A signature check that cannot come to a verdict judges nothing: the install fails as an internal
// error and places nothing, the uninstall keeps the bundle on disk and in the record, the staged
// package stays. The checks need no temporary folder.
TEST_F(InstallCommands, SignatureChecksThatCannotRunJudgeNothing) {
    stage(SHA_A, "1.0.0", publisher);
    stage(SHA_B, "1.1.0", publisher);
    // With TMPDIR pointing nowhere, the install still succeeds; this is how the test shows the
    // checks need no temporary folder.
    env["TMPDIR"] = (temp / "no-such-folder").string();
    ASSERT_EQ(install(SHA_A), "ok " + installed_json("1.0.0"));
    const std::string installed = read_file(record());

    // Each case supplies env settings that stop the signature check from reaching a verdict, plus
    // the cause its reply carries. The cause passes through in_reply because the reply escapes it.
    for (const auto& check : hub::testing::unrunnable_signature_checks(temp / "tools")) {
        const std::string before = tree_snapshot(plugins());
        for (const auto& [name, value] : check.env) env[name] = value;
        const std::string cause = in_reply(check.cause);
        const std::string refused = install(SHA_B);
        EXPECT_TRUE(refused.starts_with(INTERNAL + cause)) << check.name << ": " << refused;
        const std::string kept = one("uninstall_product", R"({"productSlug":"echo"})");
        EXPECT_TRUE(kept.starts_with(INTERNAL + bundle().string() +
                                     " could not be checked, so it was kept: " + cause))
            << check.name << ": " << kept;
        // Removing this case's settings restores a working verifier, both for the next case and
        // for the final uninstall.
        for (const auto& entry : check.env) env.erase(entry.first);
        EXPECT_EQ(tree_snapshot(plugins()), before) << check.name;
        EXPECT_EQ(read_file(record()), installed) << check.name;
        EXPECT_EQ(names_in(staging()), (std::vector<std::string>{SHA_A + ".zip", SHA_B + ".zip"}))
            << check.name;
    }

    // Once the checks can run again the normal uninstall succeeds, which shows every case above
    // left the bundle whole.
    EXPECT_EQ(one("uninstall_product", R"({"productSlug":"echo"})"), "ok null");
    EXPECT_FALSE(fs::exists(bundle()));
    EXPECT_EQ(read_file(record()), "[]");
}

TEST_F(InstallCommands, InstallStateListsAMachineWideCopy) {
    stage(SHA_A, "1.0.0", publisher);
    ASSERT_EQ(install(SHA_A), "ok " + installed_json("1.0.0"));
    // Only an empty folder is made here, and it is still listed, so its existence under Common
    // Files/VST3 is enough to be reported.
    const fs::path copy = temp / "programs/Common Files/VST3/Echo.vst3";
    fs::create_directories(copy);
    EXPECT_EQ(one("install_state", R"({"productSlug":"echo"})"),
              R"(ok {"product_slug":"echo","installed":)" + installed_json("1.0.0") +
                  R"(,"system_wide_copies":[")" + copy.string() + R"("],"factory":null})");
}

TEST_F(InstallCommands, AMalformedRecordStopsTheInstallBeforeAnythingIsPlaced) {
    stage(SHA_A, "1.0.0", publisher);
    // Truncated JSON. The install must refuse before placing anything and move the text aside
    // unchanged to ".unreadable".
    write_file(record(), "[{");
    const std::string answer = install(SHA_A);
    EXPECT_TRUE(
        answer.starts_with(INTERNAL + "The record of what is installed could not be read ("))
        << answer;
    EXPECT_FALSE(fs::exists(plugins()));
    EXPECT_EQ(read_file(record().string() + ".unreadable"), "[{");
}

// Installs of different products sent together are serialised by the install lock: each one's
// read-modify-write of installed.json sees the one before, so no record is lost.
TEST_F(InstallCommands, InstallsSentTogetherAllEndUpRecorded) {
    const std::vector<std::string> slugs{"alpha", "bravo", "charlie", "delta"};
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < slugs.size(); ++i) {
        // Each product gets its own staged file: index 0 gives 64 'a's, index 1 gives 64 'b's, and
        // so on.
        const std::string sha(64, static_cast<char>('a' + i));
        std::string bundle_name = slugs[i] + ".vst3";
        // Capitalises the first letter, so "alpha" becomes "Alpha.vst3". This works only because
        // every slug starts with a lowercase ASCII letter.
        bundle_name[0] = static_cast<char>(bundle_name[0] - 'a' + 'A');
        stage(sha, "1.0." + std::to_string(i), publisher, bundle_name);
        lines.push_back(request("install_product", R"({"productSlug":")" + slugs[i] +
                                                       R"(","productKind":"plugin","sha256":")" +
                                                       sha + "\"}"));
    }
    // The state query rides in the same run and is answered fifth.
    lines.push_back(request("install_state", R"({"productSlug":"alpha"})"));
    const auto result = run(lines);
    for (std::size_t i = 0; i < slugs.size(); ++i)
        EXPECT_TRUE(result.answer(static_cast<long>(i + 1)).starts_with("ok ")) << slugs[i];
    EXPECT_TRUE(result.answer(5).starts_with("ok ")) << result.answer(5);
    const std::string text = read_file(record());
    for (const auto& slug : slugs)
        EXPECT_NE(text.find("\"product_slug\": \"" + slug + "\""), std::string::npos) << slug;
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(staging()))
        if (e.path().filename().string().starts_with("open-")) names.push_back(e.path());
    EXPECT_TRUE(names.empty());
}

// Only install_product checks the slug's form; the others look any text up unchanged.
TEST_F(InstallCommands, StateAndUninstallTakeAnySlug) {
    // All three commands take a slug that install_product would refuse. They answer as though
    // nothing is installed, and none of them creates the record.
    const auto result = run({request("install_state", R"({"productSlug":"Not A Slug!"})"),
                             request("update_state", R"({"productSlug":"Not A Slug!"})"),
                             request("uninstall_product", R"({"productSlug":"Not A Slug!"})")});
    EXPECT_EQ(
        result.answer(1),
        R"(ok {"product_slug":"Not A Slug!","installed":null,"system_wide_copies":[],"factory":null})");
    EXPECT_EQ(
        result.answer(2),
        R"(ok {"product_slug":"Not A Slug!","installed_version":null,"latest_version":null,"status":"not_installed"})");
    EXPECT_EQ(result.answer(3), "ok null");
    EXPECT_FALSE(fs::exists(record()));
}

// One table row: the install_product arguments and the exact reply expected.
struct RefusalCase : hub::testing::NamedCase {
    std::string args;
    std::string answer;
};

class InstallRefusals : public InstallCommands,
                        public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(InstallRefusals, ComeBeforeAnyPackageIsOpened) {
    stage(SHA_A, "1.0.0", publisher);
    EXPECT_EQ(one("install_product", GetParam().args), GetParam().answer);
    // Every refusal comes before extraction, so no plug-in folder appears and staging still holds
    // only the one zip.
    EXPECT_FALSE(fs::exists(plugins()));
    EXPECT_EQ(names_in(staging()), std::vector<std::string>{SHA_A + ".zip"});
}

// The three internal refusals, for a slug of the wrong form, a sha of the wrong form, and a
// download that is not staged.
const std::string BAD_SLUG = INTERNAL + "that product cannot be installed\"}";
const std::string BAD_SHA = INTERNAL + "not a staged file\"}";
const std::string GONE = INTERNAL + "that download is no longer on this computer\"}";

std::string args(const std::string& slug, const std::string& kind, const std::string& sha) {
    return R"({"productSlug":")" + slug + R"(","productKind":")" + kind + R"(","sha256":")" + sha +
           "\"}";
}

// The 48- and 49-letter rows fix the slug length limit at 48: the 48-letter slug passes the form
// check and fails only because SHA_B is not staged. The two factory rows show the staged-file
// check comes before the kind check.
INSTANTIATE_TEST_SUITE_P(
    Table, InstallRefusals,
    ::testing::Values(
        RefusalCase{"slug in capitals", args("Velmar", "plugin", SHA_A), BAD_SLUG},
        RefusalCase{"one letter slug", args("v", "plugin", SHA_A), BAD_SLUG},
        RefusalCase{"slug of 49 letters", args(std::string(49, 'a'), "plugin", SHA_A), BAD_SLUG},
        RefusalCase{"slug of 48 letters", args(std::string(48, 'a'), "plugin", SHA_B), GONE},
        RefusalCase{"sha in capitals", args("echo", "plugin", std::string(64, 'A')), BAD_SHA},
        RefusalCase{"sha one short", args("echo", "plugin", std::string(63, 'a')), BAD_SHA},
        RefusalCase{"nothing staged", args("echo", "plugin", SHA_B), GONE},
        RefusalCase{"factory as instrument not staged", args("velmar_factory", "instrument", SHA_B),
                    GONE},
        RefusalCase{"factory as instrument", args("velmar_factory", "instrument", SHA_A),
                    R"(reject {"kind":"untrusted","message":"Unexpected factory product kind."})"}),
    hub::testing::case_name);

// The installer checks the very files it installs, under the same rules as a download's check:
// a package that does not pass is refused with the check's message and leaves nothing behind.
struct LayoutCase : hub::testing::NamedCase {
    // Members added to the zip next to the bundle, at the top level unless their path says
    // otherwise.
    std::vector<hub::testing::ZipMember> extra;  // beside the Echo.vst3 bundle
    bool signed_module;
    std::string message;
};

class LayoutRefusals : public InstallCommands, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(LayoutRefusals, AreTheCheckOnesAndLeaveNothingBehind) {
    // An unsigned module is just the bare PE module, with no signature applied.
    hub::testing::PluginPackage package;
    package.module =
        GetParam().signed_module ? module("1.0.0", publisher) : hub::testing::make_pe_module({});
    auto members = hub::testing::plugin_package_members(package);
    members.insert(members.end(), GetParam().extra.begin(), GetParam().extra.end());
    fs::create_directories(staging());
    hub::testing::write_zip(staging() / (SHA_A + ".zip"), members);

    // The reply is the check's untrusted message, and nothing is left behind: no plug-in folder,
    // no record, and only the staged zip.
    EXPECT_EQ(install(SHA_A), UNTRUSTED + GetParam().message + "\"}");
    EXPECT_FALSE(fs::exists(plugins()));
    EXPECT_FALSE(fs::exists(record()));
    EXPECT_EQ(names_in(staging()), std::vector<std::string>{SHA_A + ".zip"});
}

hub::testing::PluginPackage second_bundle() {
    hub::testing::PluginPackage other;
    other.bundle = "Other.vst3";
    // The content of the second bundle's module does not matter; the refusal comes from there
    // being two bundles.
    other.module = "not a module";
    return other;
}

// Rows are named by their own name field, which is used as the test name suffix.
INSTANTIATE_TEST_SUITE_P(
    Table, LayoutRefusals,
    ::testing::Values(
        LayoutCase{"stray_file",
                   {hub::testing::file_member("readme.txt", "x")},
                   true,
                   "That Windows download must contain exactly one VST3 plug-in."},
        LayoutCase{"two_bundles", hub::testing::plugin_package_members(second_bundle()), true,
                   "That Windows download must contain exactly one VST3 plug-in."},
        LayoutCase{"extra_code",
                   {hub::testing::file_member("Echo.vst3/Contents/Resources/helper.dll",
                                              hub::testing::make_pe_module({}))},
                   true,
                   "That Windows plug-in contains unexpected executable code."},
        LayoutCase{"unsigned", {}, false, "That Windows plug-in is not signed."}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace hub::install::testing
