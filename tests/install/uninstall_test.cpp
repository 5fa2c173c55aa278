// Uninstall removes what installed.json lists and nothing else: content files inside the
// product's folder, and bundles only while they still carry the recorded signer.

#include "install/uninstall.hpp"

#include <gtest/gtest.h>

#include "fake_package_checks.hpp"
#include "install/install_fixture.hpp"
#include "install/installed_record.hpp"
#include "support/failing_file_ops.hpp"
#include "tree_snapshot.hpp"

namespace hub::install::testing {
namespace {

// Content lives under temp/content/pack and bundles under temp/plugins; records go through the
// app's installed.json.
class Uninstall : public InstallTest {
  protected:
    fs::path plugins() const { return temp / "plugins"; }
    fs::path pack() const { return temp / "content/pack"; }

    // The record always names OUR_SUBJECT as signer, whatever module is written. This lets a test
    // record a bundle as ours while its module on disk is signed by someone else.
    Bundle bundle(const std::string& name, const std::string& module) {
        const fs::path path = make_bundle(plugins(), name, module);
        return Bundle{name, OUR_SUBJECT, path.string(), BundleFormat::Vst3};
    }
    // Writes each name under pack with the name itself as content, and lists the absolute paths.
    // The brace order is slug, kind, bundles, files, version, product folder.
    Installed content_record(const std::vector<std::string>& names) {
        Installed record{"pack", ItemKind::Content, {}, {}, "1.0.0", pack().string()};
        for (const auto& name : names) {
            write_file(pack() / name, name);
            record.files.push_back((pack() / name).string());
        }
        return record;
    }
    // Reads installed.json back; a read failure is recorded and gives an empty list.
    std::vector<Installed> recorded() {
        auto list = read_installed_record(app);
        EXPECT_TRUE(list) << list.error().message;
        return list.value_or(std::vector<Installed>{});
    }
    // Uninstall with the stand-in package checks.
    Status uninstall(std::string_view slug, platform::FileOps& ops = platform::system_file_ops()) {
        return remove_installed_product(app, slug, ops, fake_package_checks());
    }
};

// An unknown slug is success: the record file stays byte for byte the same and no file is touched.
TEST_F(Uninstall, AProductThatIsNotListedChangesNothing) {
    Installed other = content_record({"a.wav"});
    other.product_slug = "other";
    ASSERT_TRUE(write_installed_record(app, {other}));
    const std::string before = read_file(record_file());
    EXPECT_TRUE(uninstall("pack"));
    EXPECT_EQ(read_file(record_file()), before);
    EXPECT_TRUE(fs::exists(pack() / "a.wav"));
}

// Worked result: soft, hard and inner, emptied of their listed files, are removed. drums keeps the
// user's file. keys and only-folders held no listed file directly and stay, as does pack. Only the
// other product remains in the record.
TEST_F(Uninstall, ContentFilesGoAndTheFoldersTheyLeaveEmptyDeepestFirst) {
    Installed record = content_record(
        {"top.wav", "keys/soft/a.wav", "keys/soft/b.wav", "keys/hard/c.wav", "drums/d.wav"});
    write_file(pack() / "drums/mine.txt", "added by the user");
    fs::create_directories(pack() / "only-folders/inner");
    write_file(pack() / "only-folders/inner/e.wav", "e");
    record.files.push_back((pack() / "only-folders/inner/e.wav").string());
    Installed other = content_record({});
    other.product_slug = "other";
    ASSERT_TRUE(write_installed_record(app, {record, other}));

    ASSERT_TRUE(uninstall("pack"));
    // keys/ held only sub-folders and stays; the product's folder itself stays.
    EXPECT_EQ(tree_snapshot(pack()),
              "drums/\ndrums/mine.txt = added by the user\nkeys/\n"
              "only-folders/\n");
    ASSERT_EQ(recorded().size(), 1u);
    EXPECT_EQ(recorded()[0].product_slug, "other");
}

// Files and even the product folder already missing count as removed, and the entry leaves the
// record.
TEST_F(Uninstall, ContentFilesAlreadyGoneAreNoFailure) {
    Installed record = content_record({"a.wav", "sub/b.wav"});
    fs::remove_all(pack());
    ASSERT_TRUE(write_installed_record(app, {record}));
    EXPECT_TRUE(uninstall("pack"));
    EXPECT_TRUE(recorded().empty());
}

TEST_F(Uninstall, AFolderWhereAFileWasRecordedStopsTheUninstall) {
    Installed record = content_record({"a.wav", "b.wav", "c.wav"});
    fs::remove(pack() / "b.wav");
    fs::create_directories(pack() / "b.wav");
    ASSERT_TRUE(write_installed_record(app, {record}));
    const std::string before = read_file(record_file());
    auto removed = uninstall("pack");
    ASSERT_FALSE(removed);
    EXPECT_EQ(removed.error(), internal_error("could not remove " + (pack() / "b.wav").string() +
                                              ": Is a directory (os error 21)"));
    EXPECT_EQ(read_file(record_file()), before);
    EXPECT_FALSE(fs::exists(pack() / "a.wav"));
    EXPECT_TRUE(fs::exists(pack() / "c.wav"));

    // Once the cause is gone, running it again finishes the work.
    fs::remove(pack() / "b.wav");
    // On the second run a.wav is already missing, which is no failure (see the test above).
    EXPECT_TRUE(uninstall("pack"));
    EXPECT_TRUE(recorded().empty());
}

// A recorded path outside the product's folder, or one reached through a link, is never deleted:
// installed.json is outside input as far as the files it names are concerned.
TEST_F(Uninstall, ContentFilesOutsideTheFolderOrBehindALinkAreLeftAlone) {
    // Three unsafe entries: an absolute path outside, a path escaping through "..", which is not
    // resolved, and one reached through a link. Each is reported in listed order, one sentence
    // apiece. a.wav is still removed and the entry still leaves the record.
    Installed record = content_record({"a.wav"});
    write_file(temp / "precious/keep.txt", "keep");
    write_file(temp / "precious/sub/keep.txt", "keep");
    fs::create_directory_symlink(temp / "precious", pack() / "linked");
    const std::string outside = (temp / "precious/keep.txt").string();
    const std::string escaping = pack().string() + "/../precious/keep.txt";
    const std::string behind_link = (pack() / "linked/sub/keep.txt").string();
    record.files.insert(record.files.end(), {outside, escaping, behind_link});
    ASSERT_TRUE(write_installed_record(app, {record}));

    auto removed = uninstall("pack");
    ASSERT_FALSE(removed);
    EXPECT_EQ(
        removed.error(),
        internal_error(outside + " is not inside " + pack().string() + ", so it was left alone. " +
                       escaping + " is not inside " + pack().string() + ", so it was left alone. " +
                       behind_link + " is reached through a link, so it was left alone."));
    EXPECT_EQ(tree_snapshot(temp / "precious"), "keep.txt = keep\nsub/\nsub/keep.txt = keep\n");
    EXPECT_FALSE(fs::exists(pack() / "a.wav"));
    EXPECT_TRUE(recorded().empty());
}

// Another program swaps a folder of the product for a link while the uninstall runs: the deletes
// that follow, and the removal of emptied folders, never pass through it.
TEST_F(Uninstall, AFolderSwappedForALinkMidwayIsNeverPassedThrough) {
    // Right after the first file removal, and only then, the hook runs once.
    struct SwappingOps : hub::testing::FailingFileOps {
        std::function<void()> after_first_remove;
        platform::FileResult<void> remove_file(const platform::FolderHandle& folder,
                                               std::string_view name) override {
            auto removed = FailingFileOps::remove_file(folder, name);
            if (after_first_remove) std::exchange(after_first_remove, nullptr)();
            return removed;
        }
    };
    // The foreign folder holds the same file names, and an empty folder where one of ours was.
    const fs::path foreign = temp / "foreign";
    // The first removal is Samples/a.wav. After Samples becomes a link, b, c and Soft/d are
    // reported and not deleted. Keys/e.wav is removed and Keys with it. The foreign folder,
    // including its empty Soft, stays unchanged.
    Installed record = content_record(
        {"Samples/a.wav", "Samples/b.wav", "Samples/c.wav", "Samples/Soft/d.wav", "Keys/e.wav"});
    for (const char* name : {"a.wav", "b.wav", "c.wav"}) write_file(foreign / name, "not ours");
    fs::create_directories(foreign / "Soft");
    ASSERT_TRUE(write_installed_record(app, {record}));
    const std::string foreign_before = tree_snapshot(foreign);

    SwappingOps ops;
    ops.after_first_remove = [&] {
        fs::rename(pack() / "Samples", temp / "moved-away");
        fs::create_directory_symlink(foreign, pack() / "Samples");
    };
    auto removed = uninstall("pack", ops);
    ASSERT_FALSE(removed);
    std::string expected;
    for (const char* name : {"Samples/b.wav", "Samples/c.wav", "Samples/Soft/d.wav"})
        expected += (expected.empty() ? "" : " ") + (pack() / name).string() +
                    " is reached through a link, so it was left alone.";
    EXPECT_EQ(removed.error(), internal_error(expected));
    EXPECT_EQ(tree_snapshot(foreign), foreign_before);
    EXPECT_FALSE(fs::exists(pack() / "Keys"));
    EXPECT_TRUE(fs::is_symlink(pack() / "Samples"));
}

// The whole product folder is now a link, so every listed file is reported and the foreign files
// remain.
TEST_F(Uninstall, AProductFolderThatIsNowALinkIsNotEntered) {
    Installed record = content_record({"a.wav", "sub/b.wav"});
    fs::rename(pack(), temp / "moved-away");
    write_file(temp / "foreign/a.wav", "not ours");
    write_file(temp / "foreign/sub/b.wav", "not ours");
    fs::create_directory_symlink(temp / "foreign", pack());
    ASSERT_TRUE(write_installed_record(app, {record}));
    auto removed = uninstall("pack");
    ASSERT_FALSE(removed);
    EXPECT_EQ(
        removed.error(),
        internal_error(record.files[0] + " is reached through a link, so it was left alone. " +
                       record.files[1] + " is reached through a link, so it was left alone."));
    EXPECT_EQ(tree_snapshot(temp / "foreign"), "a.wav = not ours\nsub/\nsub/b.wav = not ours\n");
}

// A plain file at sub is reported with the link sentence too, for the path below it. The file
// itself is kept.
TEST_F(Uninstall, AFileStandingWhereAFolderWasIsNeverRemoved) {
    Installed record = content_record({"a.wav"});
    write_file(pack() / "sub", "a file where a folder was");
    const std::string under_file = (pack() / "sub/b.wav").string();
    record.files.push_back(under_file);
    ASSERT_TRUE(write_installed_record(app, {record}));
    auto removed = uninstall("pack");
    ASSERT_FALSE(removed);
    EXPECT_EQ(removed.error(),
              internal_error(under_file + " is reached through a link, so it was left alone."));
    EXPECT_EQ(tree_snapshot(pack()), "sub = a file where a folder was\n");
}

// With a relative product folder nothing counts as inside, not even rel/pack/a.wav. It is
// reported, and the entry still leaves the record.
TEST_F(Uninstall, ARelativeProductFolderDeletesNothing) {
    Installed record{"pack", ItemKind::Content, {}, {"rel/pack/a.wav"}, "1.0.0", "rel/pack"};
    ASSERT_TRUE(write_installed_record(app, {record}));
    auto removed = uninstall("pack");
    ASSERT_FALSE(removed);
    EXPECT_EQ(removed.error(),
              internal_error("rel/pack/a.wav is not inside rel/pack, so it was left alone."));
    EXPECT_TRUE(recorded().empty());
}

TEST_F(Uninstall, AStillSignedBundleIsRemoved) {
    const Bundle tone = bundle("Tone.vst3", signed_module(OUR_SUBJECT));
    ASSERT_TRUE(write_installed_record(
        app, {Installed{"tone", ItemKind::Plugin, {tone}, {}, "1.0.0", tone.path}}));
    EXPECT_TRUE(uninstall("tone"));
    EXPECT_FALSE(fs::exists(tone.path));
    EXPECT_TRUE(recorded().empty());
}

// Outcomes: Replaced gets an Untrusted verdict, stays on disk and leaves the record. Unchecked
// stays on disk and in the record. Gone is dropped without a message. Ours is deleted. The entry
// keeps only Unchecked, its path moves from Replaced's to Unchecked's, files are kept as listed,
// and drum stays second.
TEST_F(Uninstall, OnlyAnUntrustedVerdictDropsABundleThatStays) {
    // First bundle: replaced by another publisher's build. Second: its check cannot run.
    // Third: already gone. Fourth: still ours.
    const Bundle replaced = bundle("Replaced.vst3", signed_module(OTHER_SUBJECT));
    const Bundle unchecked = bundle("Unchecked.vst3", "crash");
    const Bundle gone = bundle("Gone.vst3", signed_module(OUR_SUBJECT));
    fs::remove_all(gone.path);
    const Bundle ours = bundle("Ours.vst3", signed_module(OUR_SUBJECT));
    Installed record{
        "tone",  ItemKind::Plugin, {replaced, unchecked, gone, ours}, {"/kept/as/listed"},
        "1.0.0", replaced.path};
    Installed other{"drum", ItemKind::Plugin, {}, {}, "1.0.0", "/x"};
    ASSERT_TRUE(write_installed_record(app, {record, other}));

    auto removed = uninstall("tone");
    ASSERT_FALSE(removed);
    EXPECT_EQ(removed.error(),
              internal_error(replaced.path +
                             " is no longer the plug-in the Hub installed, so it was left alone. " +
                             unchecked.path +
                             " could not be checked, so it was kept: could not run "
                             "\"powershell.exe\": not found."));
    EXPECT_TRUE(fs::exists(replaced.path));
    EXPECT_TRUE(fs::exists(unchecked.path));
    EXPECT_FALSE(fs::exists(ours.path));

    const auto list = recorded();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].product_slug, "tone");
    ASSERT_EQ(list[0].bundles.size(), 1u);
    EXPECT_EQ(list[0].bundles[0].path, unchecked.path);
    EXPECT_EQ(list[0].path, unchecked.path);
    EXPECT_EQ(list[0].files, std::vector<std::string>{"/kept/as/listed"});
    EXPECT_EQ(list[1].product_slug, "drum");
}

// Like std::unique, only adjacent equal paths collapse, and the first spelling is kept. "/a",
// "/a/" and "\\a" become "/a", while the last "/a", after "/b", stays.
TEST(DedupPaths, DropsOnlyNeighboursEqualAsPaths) {
    std::vector<fs::path> list{"/a", "/a/", "\\a", "/b", "/a"};
    dedup_paths(list);
    EXPECT_EQ(list, (std::vector<fs::path>{"/a", "/b", "/a"}));
}

}  // namespace
}  // namespace hub::install::testing
