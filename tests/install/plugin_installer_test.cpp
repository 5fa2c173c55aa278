// The plug-in installer: the plan's refusals, the swap through incoming and outgoing folders, and
// what is on disk after each way the swap can fail.

#include "install/plugin_installer.hpp"

#include <gtest/gtest.h>

#include "case_names.hpp"
#include "exchange.hpp"
#include "fake_package_checks.hpp"
#include "install/install_fixture.hpp"
#include "install/system_plugin_folder.hpp"
#include "support/failing_file_ops.hpp"
#include "tree_snapshot.hpp"

namespace hub::install::testing {
namespace {

using hub::testing::FailingFileOps;
using Op = FailingFileOps::Op;

// The refusal for a bundle name that fails the name rules, as in the "a+b.vst3" plan below.
constexpr std::string_view SHAPE = "That package has an unexpected shape.";
// The plan's refusal when something other than our own bundle already stands at the destination.
const std::string ALREADY_THERE =
    "There is already a different plug-in called Tone.vst3 in your VST3 folder. Nothing was "
    "changed \u2014 please move it aside first.";
// The swap's refusal when the destination was empty at planning time but holds a foreign bundle by
// the time of the swap.
const std::string APPEARED =
    "A different plug-in called Tone.vst3 appeared in your VST3 folder while this was "
    "installing. Nothing was changed \u2014 please move it aside first.";

// Every path lives under the fixture's temp folder. incoming and outgoing are dot-prefixed
// siblings of the destination, named after the bundle. The tests look at them after a swap to see
// what was left behind.
class PluginInstaller : public InstallTest {
  protected:
    fs::path work() const { return temp / "work"; }
    fs::path plugins() const { return temp / "plugins"; }
    fs::path destination() const { return plugins() / "Tone.vst3"; }
    fs::path incoming() const { return plugins() / ".Tone.vst3.incoming"; }
    fs::path outgoing() const { return plugins() / ".Tone.vst3.outgoing"; }

    // Builds the bundle to install in the work folder, signed with our subject; the version lets a
    // test tell old from new.
    fs::path new_bundle(const std::string& version = "2.0.0") {
        return make_bundle(work(), "Tone.vst3", signed_module(OUR_SUBJECT, version));
    }
    // Puts an existing Tone.vst3 at the destination, ours by default or another publisher's when a
    // subject is given.
    void old_bundle(const std::string& subject = OUR_SUBJECT) {
        make_bundle(plugins(), "Tone.vst3", signed_module(subject, "1.0.0"));
    }
    PlannedBundle plan() {
        auto planned = plan_bundle(work() / "Tone.vst3", plugins(), fake_package_checks());
        EXPECT_TRUE(planned) << planned.error().message;
        // On a failed plan, the EXPECT above records the error and the test goes on with a default
        // PlannedBundle rather than stopping here.
        return planned.value_or(PlannedBundle{});
    }
    // The swap with the stand-in package checks.
    static Status swap_in(const PlannedBundle& planned,
                          platform::FileOps& ops = platform::system_file_ops()) {
        return swap_bundle_into_place(planned, ops, fake_package_checks());
    }
    // Reads the installed module file so a test can tell which version now sits at the
    // destination.
    std::string module_text() const {
        return read_file(destination() / "Contents" / "x86_64-win" / "Tone.vst3");
    }
};

struct NameCase : hub::testing::NamedCase {
    std::string bundle;
    bool valid;
};

class BundleNames : public ::testing::TestWithParam<NameCase> {};

// valid_bundle_name is checked on its own, apart from plan_bundle.
TEST_P(BundleNames, FollowTheNameRules) {
    EXPECT_EQ(valid_bundle_name(GetParam().bundle), GetParam().valid) << GetParam().bundle;
}

// Worked boundary: 59 letters plus ".vst3" is 64 characters and passes; 60 letters is 65 and
// fails. ".vst" is accepted but ".vs" is not. Parentheses, plus, a leading dot, a doubled dot and
// a non-ASCII letter are all refused.
INSTANTIATE_TEST_SUITE_P(
    Table, BundleNames,
    ::testing::Values(
        NameCase{"59 letters", std::string(59, 'a') + ".vst3", true},
        NameCase{"60 letters", std::string(60, 'a') + ".vst3", false},
        NameCase{"space underscore digit and hyphen", "My Synth_2-x.vst3", true},
        NameCase{"vst extension", "a.vst", true}, NameCase{"vs extension", "a.vs", false},
        NameCase{"parentheses", "a(b).vst3", false}, NameCase{"plus sign", "a+b.vst3", false},
        NameCase{"leading dot", ".Tone.vst3", false}, NameCase{"two dots", "a..b.vst3", false},
        NameCase{"non ascii letter", "T\xc3\xb6ne.vst3", false}),
    hub::testing::case_name);

// What stands at the destination decides whether the plan may replace it.
struct DestinationCase : hub::testing::NamedCase {  // the name says what is there
    // True when plan_bundle must refuse with ALREADY_THERE; false when it must plan with our
    // subject as signer.
    bool refused;
};

class PlanAgainstDestination : public PluginInstaller,
                               public ::testing::WithParamInterface<DestinationCase> {};

// The case name picks what stands at the destination before planning. "none" matches no branch, so
// nothing is put there.
TEST_P(PlanAgainstDestination, ReplacesOnlyTheSamePublishersBundle) {
    new_bundle();
    const std::string_view what = GetParam().name;
    if (what == "same") old_bundle();
    if (what == "other") old_bundle(OTHER_SUBJECT);
    if (what == "unsigned") make_bundle(plugins(), "Tone.vst3", "unsigned");
    if (what == "file") write_file(destination(), "a file");
    if (what == "no_module") fs::create_directories(destination() / "Contents");
    // A directory link at the destination pointing to another publisher's bundle elsewhere; it is
    // refused like the other foreign cases.
    if (what == "link_to_other") {
        make_bundle(temp / "elsewhere", "Tone.vst3", signed_module(OTHER_SUBJECT));
        fs::create_directories(plugins());
        fs::create_directory_symlink(temp / "elsewhere" / "Tone.vst3", destination());
    }
    // Taken after setup, so the final comparison shows that planning wrote nothing whether it
    // refused or not. For "none" the plug-in folder may not exist; tree_snapshot stops on the
    // error and gives an empty text both times.
    const std::string before = tree_snapshot(plugins());
    auto planned = plan_bundle(work() / "Tone.vst3", plugins(), fake_package_checks());
    if (GetParam().refused) {
        ASSERT_FALSE(planned);
        EXPECT_EQ(planned.error(), hub_error(ErrorKind::Untrusted, ALREADY_THERE));
    } else {
        ASSERT_TRUE(planned) << planned.error().message;
        EXPECT_EQ(planned->signer, OUR_SUBJECT);
        EXPECT_EQ(planned->destination, destination());
    }
    EXPECT_EQ(tree_snapshot(plugins()), before);
}

// Only an empty destination or our own older bundle may be replaced. A foreign signer, an unsigned
// module, a plain file, a folder without a module, or a link to a foreign bundle all get the same
// refusal.
INSTANTIATE_TEST_SUITE_P(
    Table, PlanAgainstDestination,
    ::testing::Values(DestinationCase{"none", false}, DestinationCase{"same", false},
                      DestinationCase{"other", true}, DestinationCase{"unsigned", true},
                      DestinationCase{"file", true}, DestinationCase{"no_module", true},
                      DestinationCase{"link_to_other", true}),
    hub::testing::case_name);

// Two different refusals. The module text "unsigned" has no signer and yields "no identifier". A
// bundle signed by us but with a name the rules reject (the plus-sign row) yields SHAPE.
TEST_F(PluginInstaller, ABundleWithoutSignerOrWithABadNameIsRefused) {
    make_bundle(work(), "Tone.vst3", "unsigned");
    EXPECT_EQ(plan_bundle(work() / "Tone.vst3", plugins(), fake_package_checks()).error(),
              hub_error(ErrorKind::Untrusted, "That plug-in has no identifier."));
    make_bundle(work(), "a+b.vst3", signed_module(OUR_SUBJECT));
    EXPECT_EQ(plan_bundle(work() / "a+b.vst3", plugins(), fake_package_checks()).error(),
              hub_error(ErrorKind::Untrusted, SHAPE));
}

// No failures are set on ops, so it is used only to count calls. With nothing at the destination,
// exactly one move is made: the new bundle into place, with nothing moved to outgoing.
TEST_F(PluginInstaller, AFreshInstallNeverMovesAnythingAside) {
    new_bundle();
    FailingFileOps ops;
    ASSERT_TRUE(swap_in(plan(), ops));
    EXPECT_EQ(ops.calls(Op::Move), 1);
    // Equal snapshots mean the plug-in folder holds just Tone.vst3 with the new content, and no
    // incoming or outgoing folder remains.
    EXPECT_EQ(tree_snapshot(plugins()), tree_snapshot(work()));
}

TEST_F(PluginInstaller, TheSamePublishersBundleIsReplacedAndLeftoversGo) {
    new_bundle();
    old_bundle();
    // Leftovers at both work names, as an interrupted run could leave them. The equality below
    // shows the swap got rid of both.
    write_file(incoming() / "stale.txt", "from an interrupted install");
    write_file(outgoing() / "stale.txt", "from an interrupted install");
    ASSERT_TRUE(swap_in(plan()));
    EXPECT_EQ(tree_snapshot(plugins()), tree_snapshot(work()));
}

TEST_F(PluginInstaller, ALinkInsideTheBundleEndsTheCopy) {
    new_bundle();
    // A directory link inside the new bundle. The copy ends with the error below, and the
    // unchanged snapshot shows the old bundle stayed and no partial copy or work folder was left.
    fs::create_directory_symlink("/etc", work() / "Tone.vst3" / "Contents" / "Resources" / "etc");
    old_bundle();
    const std::string before = tree_snapshot(plugins());
    auto swapped = swap_in(plan());
    ASSERT_FALSE(swapped);
    EXPECT_EQ(swapped.error(), internal_error(std::string("could not copy the plug-in into place: "
                                                          "links are not allowed in a Windows "
                                                          "plug-in")));
    EXPECT_EQ(tree_snapshot(plugins()), before);
}

// The plan is made while the destination is empty; a foreign bundle appears only afterwards. The
// swap must look again and refuse with APPEARED instead of trusting the plan.
TEST_F(PluginInstaller, ADifferentBundleThatAppearsBeforeTheSwapIsLeftAlone) {
    new_bundle();
    const PlannedBundle planned = plan();
    old_bundle(OTHER_SUBJECT);
    const std::string before = tree_snapshot(plugins());
    auto swapped = swap_in(planned);
    ASSERT_FALSE(swapped);
    EXPECT_EQ(swapped.error(), hub_error(ErrorKind::Untrusted, APPEARED));
    EXPECT_EQ(tree_snapshot(plugins()), before);
}

// A signer check that could not run is no verdict on either bundle: the plan and the swap end
// with the check's own error and change nothing.
TEST_F(PluginInstaller, ASignerCheckThatCannotRunIsNoVerdict) {
    // The same error is expected from the plan, the later plan and the swap: a check that could
    // not run is passed through as is, never turned into an Untrusted refusal.
    const HubError cannot_run = internal_error("could not run \"powershell.exe\": not found");
    // In these tests the module text "crash" is what makes fake_package_checks answer with
    // cannot_run.
    make_bundle(work(), "Tone.vst3", "crash");
    EXPECT_EQ(plan_bundle(work() / "Tone.vst3", plugins(), fake_package_checks()).error(),
              cannot_run);

    new_bundle();
    const PlannedBundle planned = plan();
    // The plan was made while the destination was empty. The "crash" bundle then put there must
    // stop both a new plan and the swap of the old plan.
    make_bundle(plugins(), "Tone.vst3", "crash");
    const std::string before = tree_snapshot(plugins());
    EXPECT_EQ(plan_bundle(work() / "Tone.vst3", plugins(), fake_package_checks()).error(),
              cannot_run);
    auto swapped = swap_in(planned);
    ASSERT_FALSE(swapped);
    EXPECT_EQ(swapped.error(), cannot_run);
    EXPECT_EQ(tree_snapshot(plugins()), before);
}

// The destination is created empty just before the final move, so it is neither replaced nor
// merged into, and the incoming folder is still cleared.
TEST_F(PluginInstaller, AnEmptyFolderThatAppearsBeforeTheLastMoveIsNotReplaced) {
    new_bundle();
    const PlannedBundle planned = plan();
    // Stands in for another program creating the destination between the check and the move.
    struct AppearingOps : FailingFileOps {
        fs::path destination;
        platform::FileResult<void> move(const fs::path& from, const fs::path& to) override {
            // Only the move whose target is the destination triggers this. On a fresh install that
            // is the one move the swap makes.
            if (to == destination) fs::create_directories(destination);
            return FailingFileOps::move(from, to);
        }
    } ops;
    ops.destination = destination();
    auto swapped = swap_in(planned, ops);
    ASSERT_FALSE(swapped);
    EXPECT_TRUE(swapped.error().message.starts_with("Something went wrong: could not install: "));
    // An empty folder left standing is what shows the swap did not move over it.
    EXPECT_TRUE(fs::is_empty(destination()));
    EXPECT_FALSE(fs::exists(incoming()));
}

// Another program puts a link at the work name, which is easy to guess, while the swap runs:
// nothing lands in the folder it points to and the bundle's name never becomes a link.
TEST_F(PluginInstaller, ALinkPlantedAtTheWorkNameNeverRedirectsTheSwap) {
    // Each hook runs around the real call. The remove_all hook runs after every removal, the copy
    // hook once before the first copy, and the move hook before every move.
    struct MeddlingOps : FailingFileOps {
        std::function<void(const fs::path&)> after_remove_all;
        std::function<void()> before_copy;
        std::function<void(const fs::path& from)> before_move;
        platform::FileResult<void> remove_all(const fs::path& path) override {
            auto removed = FailingFileOps::remove_all(path);
            if (after_remove_all) after_remove_all(path);
            return removed;
        }
        platform::FileResult<void> copy_file(const fs::path& from,
                                             const platform::FolderHandle& folder,
                                             std::string_view name) override {
            // std::exchange clears the hook before calling it, so only the first copy_file call
            // meddles.
            if (before_copy) std::exchange(before_copy, nullptr)();
            return FailingFileOps::copy_file(from, folder, name);
        }
        platform::FileResult<void> move(const fs::path& from, const fs::path& to) override {
            if (before_move) before_move(from);
            return FailingFileOps::move(from, to);
        }
    };
    const fs::path outside = temp / "outside";
    // A directory link at the incoming name pointing to outside; each case ends by checking that
    // outside is still empty.
    const auto plant_link = [&] { fs::create_directory_symlink(outside, incoming()); };
    struct Case {
        const char* name;
        std::function<void(MeddlingOps&)> meddle;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"re-planted after the clean-up",
         [&](MeddlingOps& ops) {
             // Right after the swap removes the incoming folder, the link is planted at that name
             // again. The next copy then fails with "File exists" instead of writing through the
             // link.
             ops.after_remove_all = [&](const fs::path& path) {
                 if (path == incoming()) plant_link();
             };
         },
         "could not copy the plug-in into place: File exists (os error 17)"},
        {"swapped in during the copy",
         [&](MeddlingOps& ops) {
             // At the first copy, the real incoming folder is renamed away and a link takes its
             // name. The swap notices its work folder was replaced.
             ops.before_copy = [&] {
                 fs::rename(incoming(), temp / "moved-away");
                 plant_link();
             };
         },
         "could not install: the work folder was replaced during the install"},
        // Between the last look at the work name and the rename itself: only what the rename
        // brought can tell.
        {"exchanged for a link at the rename",
         [&](MeddlingOps& ops) {
             // Only the move whose source is incoming triggers. Just before it, exchange trades
             // the incoming folder for a prepared link, so only what the rename actually moved can
             // show the change.
             ops.before_move = [&](const fs::path& from) {
                 if (from != incoming()) return;
                 fs::create_directory_symlink(outside, temp / "swapper");
                 // ASSERT_TRUE inside this lambda returns only from the lambda; a failed exchange
                 // is recorded and the swap still runs.
                 ASSERT_TRUE(hub::install::testing::exchange(incoming(), temp / "swapper"));
             };
         },
         "could not install: the work folder was replaced during the install"},
    };
    // Each case starts from scratch, removing every folder an earlier case may have left,
    // including the planted link's target and the moved-away folder.
    for (const Case& c : cases) {
        fs::remove_all(plugins());
        fs::remove_all(temp / "swapper");
        fs::remove_all(work());
        fs::remove_all(outside);
        fs::remove_all(temp / "moved-away");
        fs::create_directories(outside);
        new_bundle();
        old_bundle();
        // Snapshot of the old bundle alone. Together with the checks below, it shows the
        // destination was never replaced by or turned into a link and no outgoing folder remains.
        const std::string before = tree_snapshot(destination());
        MeddlingOps ops;
        c.meddle(ops);
        auto swapped = swap_in(plan(), ops);
        ASSERT_FALSE(swapped) << c.name;
        EXPECT_EQ(swapped.error(), internal_error(c.message)) << c.name;
        EXPECT_TRUE(fs::is_empty(outside)) << c.name;
        EXPECT_FALSE(fs::is_symlink(destination())) << c.name;
        EXPECT_EQ(tree_snapshot(destination()), before) << c.name;
        EXPECT_FALSE(fs::exists(outgoing())) << c.name;
    }
}

// Each failing step of the swap, with an older bundle of ours in place.
struct FaultCase : hub::testing::NamedCase {
    // Which FailingFileOps operation is made to fail.
    Op op;
    // Which calls of that operation fail, counted from 1 in call order. For moves, 1 moves the old
    // bundle aside, 2 moves the new one in and 3 moves the old one back.
    std::vector<int> failing_calls;
    std::string message;      // empty: the swap succeeds
    std::string destination;  // "old", "new" or "none": the bundle at the destination afterwards
    // True when the outgoing folder, holding the old bundle, is still there afterwards.
    bool outgoing_stays;
};

class SwapFaults : public PluginInstaller, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(SwapFaults, LeaveTheOldBundleOrTheNewOneInPlace) {
    const auto& c = GetParam();
    new_bundle();
    old_bundle();
    const std::string old_tree = tree_snapshot(plugins());
    FailingFileOps ops;
    // Every listed call fails with the same I/O text, so the expected error is the case's message,
    // then ": ", then that text.
    for (int n : c.failing_calls) ops.fail(c.op, n, "Input/output error (os error 5)");
    auto swapped = swap_in(plan(), ops);
    if (c.message.empty()) {
        EXPECT_TRUE(swapped) << swapped.error().message;
    } else {
        ASSERT_FALSE(swapped);
        EXPECT_EQ(swapped.error(), internal_error(c.message + ": Input/output error (os error 5)"));
    }
    // The incoming folder never remains, in any row, whether the swap succeeded or failed.
    EXPECT_FALSE(fs::exists(incoming()));
    EXPECT_EQ(fs::exists(outgoing()), c.outgoing_stays);
    if (c.destination == "old") {
        EXPECT_EQ(tree_snapshot(plugins()), old_tree);
    } else if (c.destination == "new") {
        EXPECT_EQ(module_text(), signed_module(OUR_SUBJECT, "2.0.0"));
    } else {
        EXPECT_FALSE(fs::exists(destination()));
    }
    // A second swap with no faults must succeed and leave the plug-in folder equal to the work
    // folder: no outgoing folder and no old bundle remain.
    if (c.outgoing_stays) {
        // The next install of the bundle clears what this one left.
        ASSERT_TRUE(swap_in(plan()));
        EXPECT_EQ(tree_snapshot(plugins()), tree_snapshot(work()));
    }
}

// Reading the rows: if the copy, the folder creation or the first move fails, the old bundle
// stays. If the second move fails, the old bundle is moved back. If moves 2 and 3 both fail,
// nothing is at the destination and the old bundle waits in outgoing. If the third remove_all
// fails, the swap still succeeds with the new bundle in place.
INSTANTIATE_TEST_SUITE_P(
    Table, SwapFaults,
    ::testing::Values(
        FaultCase{
            "copy fails", Op::CopyFile, {2}, "could not copy the plug-in into place", "old", false},
        FaultCase{"creating folders fails",
                  Op::CreateFolders,
                  {1},
                  "could not copy the plug-in into place",
                  "old",
                  false},
        FaultCase{"moving the old bundle aside fails",
                  Op::Move,
                  {1},
                  "could not replace the old version",
                  "old",
                  false},
        FaultCase{
            "moving the new bundle in fails", Op::Move, {2}, "could not install", "old", false},
        // The old bundle cannot be moved back either: it waits as the outgoing folder.
        FaultCase{"moving the new bundle in and the old back fail",
                  Op::Move,
                  {2, 3},
                  "could not install",
                  "none",
                  true},
        // The old bundle cannot be deleted after the swap: the install still succeeds.
        FaultCase{"removing the old bundle fails", Op::RemoveAll, {3}, "", "new", true}),
    hub::testing::case_name);

// The plan succeeds even though its plug-in folder cannot exist, because a file stands at
// plugins(). Only the swap, which creates the folder, reports it.
TEST_F(PluginInstaller, APlugInFolderThatCannotBeCreatedIsReported) {
    new_bundle();
    write_file(plugins(), "a file where the folder should be");
    auto planned = plan_bundle(work() / "Tone.vst3", plugins() / "VST3", fake_package_checks());
    ASSERT_TRUE(planned);
    auto swapped = swap_in(*planned);
    ASSERT_FALSE(swapped);
    EXPECT_TRUE(swapped.error().message.starts_with("Something went wrong: could not create " +
                                                    (plugins() / "VST3").string() + ": "));
}

// The bundle goes to the per-user VST3 folder under the fixture's temp tree. The record shows the
// bundle's path as both the bundle path and the product path, the version read from the module,
// and an empty files list.
TEST_F(PluginInstaller, InstallsIntoThePlugInFolderInEffectAndRecordsTheBundle) {
    const fs::path content = temp / "package";
    make_bundle(content, "Tone.vst3", signed_module(OUR_SUBJECT, "2.1.0"));
    const fs::path package =
        temp / "staged" / (stage_package(temp / "staged", "x", content) + ".zip");
    auto installed = install_plugin_package(app, package, *platform::WorkFolder::create(work()),
                                            "tone", "plugin", PathSet{},
                                            platform::system_file_ops(), fake_package_checks());
    ASSERT_TRUE(installed) << installed.error().message;
    const std::string path = (temp / "local/Programs/Common/VST3/Tone.vst3").string();
    EXPECT_EQ(records::write_installed_json(*installed),
              R"({"product_slug":"tone","kind":"plugin","bundles":[{"name":"Tone.vst3","id":")" +
                  std::string(OUR_SUBJECT) + R"(","path":")" + path +
                  R"(","format":"vst3"}],"files":[],"version":"2.1.0","path":")" + path + "\"}");

    // A module without a readable product version is recorded as "unknown".
    fs::remove_all(content);
    // Built without a version argument, unlike the 2.1.0 module above.
    make_bundle(content, "Tone.vst3", signed_module(OUR_SUBJECT));
    installed = install_plugin_package(app, package, *platform::WorkFolder::create(work()), "tone",
                                       "plugin", PathSet{}, platform::system_file_ops(),
                                       fake_package_checks());
    ASSERT_TRUE(installed) << installed.error().message;
    EXPECT_EQ(installed->version, "unknown");
}

// Only A.vst3 is found. B.vst3 is a link to a real bundle and is not followed, C.vst3 is a plain
// file, and D.VST3 is not matched, so the extension check is case-sensitive.
TEST_F(PluginInstaller, FindsOnlyRealVst3Folders) {
    make_bundle(work(), "A.vst3", "x");
    make_bundle(temp / "elsewhere", "B.vst3", "x");
    fs::create_directory_symlink(temp / "elsewhere" / "B.vst3", work() / "B.vst3");
    write_file(work() / "C.vst3", "a file");
    fs::create_directories(work() / "D.VST3");
    EXPECT_EQ(find_plugin_bundles(work()), std::vector<fs::path>{work() / "A.vst3"});
}

// With the fixture's ProgramFiles, the folder is Common Files/VST3 beneath it. When ProgramFiles
// is empty or unset, /usr/lib/vst3 is used. The Au format gets an empty path.
TEST_F(PluginInstaller, TheMachineWideFolderFollowsProgramFiles) {
    using records::BundleFormat;
    EXPECT_EQ(system_plugin_folder(BundleFormat::Vst3), temp / "programs/Common Files/VST3");
    env.set("ProgramFiles", "");
    EXPECT_EQ(system_plugin_folder(BundleFormat::Vst3), fs::path("/usr/lib/vst3"));
    env.set("ProgramFiles", std::nullopt);
    EXPECT_EQ(system_plugin_folder(BundleFormat::Vst3), fs::path("/usr/lib/vst3"));
    EXPECT_EQ(system_plugin_folder(BundleFormat::Au), fs::path());
}

}  // namespace
}  // namespace hub::install::testing
