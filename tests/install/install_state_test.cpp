// What install_state reports: a record as far as it is still on disk, machine-wide copies, and the
// factory library only when every file it lists is in place without a link on the way.

#include "install/install_state.hpp"

#include <gtest/gtest.h>

#include "case_names.hpp"
#include "fake_package_checks.hpp"
#include "install/factory_library.hpp"
#include "install/install_fixture.hpp"
#include "install/installed_record.hpp"

namespace hub::install::testing {
namespace {

// Plug-ins go under the local folder and content under the roaming one, both set by the fixture's
// variables.
class InstallState : public InstallTest {
  protected:
    fs::path plugins() const { return temp / "local/Programs/Common/VST3"; }
    fs::path content() const { return temp / "roaming/ZORVA Works/Content"; }
    fs::path factory() const { return content() / "velmar_factory"; }

    // Makes a bundle in the plug-in folder whose module is signed for OUR_SUBJECT and carries the
    // given version, and returns the record entry pointing at it.
    Bundle bundle(const std::string& name, const std::string& version) {
        const fs::path path = make_bundle(plugins(), name, signed_module(OUR_SUBJECT, version));
        return Bundle{name, OUR_SUBJECT, path.string(), BundleFormat::Vst3};
    }
    // Writes each named file under the factory folder and lists its full path; the record is
    // Content, slug velmar_factory, version 1.2.0, path the factory folder.
    Installed factory_record(const std::vector<std::string>& names) {
        Installed record{"velmar_factory", ItemKind::Content, {}, {}, "1.2.0", factory().string()};
        for (const auto& name : names) {
            write_file(factory() / name, "sample " + name);
            record.files.push_back((factory() / name).string());
        }
        return record;
    }
    // A failed query fails the test with its message; the default state keeps the test running to
    // its other checks.
    records::InstallState state(std::string_view slug) {
        auto s = product_install_state(app, slug, fake_package_checks());
        EXPECT_TRUE(s) << s.error().message;
        return s.value_or(records::InstallState{});
    }
};

TEST_F(InstallState, NothingRecordedMeansNothingInstalled) {
    const auto s = state("velmar");
    EXPECT_EQ(
        records::install_state_response(s),
        R"({"product_slug":"velmar","installed":null,"system_wide_copies":[],"factory":null})");
}

// The record lists two bundles at version 2.0.0 with Gone as its path, but Gone is deleted before
// the record is written, and the surviving module reports 2.1.0.
TEST_F(InstallState, APlugInShowsItsRemainingBundlesTheModulesVersionAndMachineWideCopies) {
    const Bundle gone = bundle("Gone.vst3", "9.9.9");
    const Bundle tone = bundle("Tone.vst3", "2.1.0");
    fs::remove_all(gone.path);
    Installed record{"tone", ItemKind::Plugin, {gone, tone}, {}, "2.0.0", gone.path};
    ASSERT_TRUE(write_installed_record(app, {record}));
    // A copy of the same name in the program-files folder; its module is unsigned and it is still
    // reported by its path.
    make_bundle(temp / "programs/Common Files/VST3", "Tone.vst3", "unsigned");

    const auto s = state("tone");
    ASSERT_TRUE(s.installed);
    ASSERT_EQ(s.installed->bundles.size(), 1u);
    EXPECT_EQ(s.installed->bundles[0].path, tone.path);
    EXPECT_EQ(s.installed->version, "2.1.0");
    // The recorded path is reported as written, even though the bundle it names is gone.
    EXPECT_EQ(s.installed->path, gone.path);
    EXPECT_EQ(s.system_wide_copies,
              std::vector<std::string>{(temp / "programs/Common Files/VST3/Tone.vst3").string()});

    // A module without a readable version keeps the recorded one; once every bundle is gone the
    // product is not installed although installed.json still lists it.
    write_file(fs::path(tone.path) / "Contents/x86_64-win/Tone.vst3", signed_module(OUR_SUBJECT));
    // Rewriting the module with no version makes the state fall back to the record's 2.0.0.
    EXPECT_EQ(state("tone").installed->version, "2.0.0");
    fs::remove_all(tone.path);
    EXPECT_FALSE(state("tone").installed);
    // Machine-wide copies are reported only while the product counts as installed.
    EXPECT_TRUE(state("tone").system_wide_copies.empty());
}

// The content record counts only once its folder exists, and it then comes back with the same JSON
// as the record that was written.
TEST_F(InstallState, AContentRecordNeedsItsFolder) {
    Installed record{"pack", ItemKind::Content, {}, {}, "1.0.0", (temp / "pack").string()};
    ASSERT_TRUE(write_installed_record(app, {record}));
    EXPECT_FALSE(state("pack").installed);
    fs::create_directories(temp / "pack");
    ASSERT_TRUE(state("pack").installed);
    EXPECT_EQ(records::write_installed_json(*state("pack").installed),
              records::write_installed_json(record));
}

// Each case spoils one thing about an otherwise complete factory record.
struct FactoryCase : hub::testing::NamedCase {  // the name says what is changed
    // Expected result of both the direct check and install_state's factory field.
    bool complete;
};

class FactoryCompleteness : public InstallState,
                            public ::testing::WithParamInterface<FactoryCase> {};

// Each case makes one change to a record that is otherwise complete; "none" changes nothing.
TEST_P(FactoryCompleteness, ChecksEveryListedFile) {
    const std::string_view change = GetParam().name;
    Installed record = factory_record({"_velmar-library.json", "keys/a.wav", "keys/b.wav"});
    if (change == "file_deleted") fs::remove(factory() / "keys/b.wav");
    // Drops the first listed file, _velmar-library.json.
    if (change == "no_marker") record.files.erase(record.files.begin());
    if (change == "blank_version") record.version = " \t";
    if (change == "other_slug") record.product_slug = "velmar";
    if (change == "plugin_kind") record.kind = ItemKind::Plugin;
    if (change == "other_path") record.path = content().string();
    // A trailing "//./" still names the factory folder; this case is expected to count as
    // complete.
    if (change == "path_written_differently") record.path = factory().string() + "//./";
    if (change == "outside") {
        write_file(temp / "outside.wav", "x");
        record.files.push_back((temp / "outside.wav").string());
    }
    // The listed path reaches a file that exists, yet a ".." inside it makes the record
    // incomplete.
    if (change == "dot_dot") record.files.push_back((factory() / "keys/../keys/a.wav").string());
    // A listed entry that is a folder, not a file, makes the record incomplete.
    if (change == "listed_folder") record.files.push_back((factory() / "keys").string());
    if (change == "linked_sub_folder") {
        fs::rename(factory() / "keys", temp / "keys");
        fs::create_directory_symlink(temp / "keys", factory() / "keys");
    }
    if (change == "linked_content_folder") {
        fs::rename(content(), temp / "real-content");
        fs::create_directory_symlink(temp / "real-content", content());
    }
    if (change == "linked_file") {
        fs::remove(factory() / "keys/b.wav");
        fs::create_symlink(factory() / "keys/a.wav", factory() / "keys/b.wav");
    }
    // The record is checked once directly and then once through install_state after it is written
    // to installed.json.
    EXPECT_EQ(factory_record_complete(record, factory()), GetParam().complete);

    ASSERT_TRUE(write_installed_record(app, {record}));
    EXPECT_EQ(state("velmar").factory.has_value(), GetParam().complete);
    // Only Velmar looks for its factory library.
    EXPECT_FALSE(state("tone").factory);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FactoryCompleteness,
    ::testing::Values(FactoryCase{"none", true}, FactoryCase{"path_written_differently", true},
                      FactoryCase{"file_deleted", false}, FactoryCase{"no_marker", false},
                      FactoryCase{"blank_version", false}, FactoryCase{"other_slug", false},
                      FactoryCase{"plugin_kind", false}, FactoryCase{"other_path", false},
                      FactoryCase{"outside", false}, FactoryCase{"dot_dot", false},
                      FactoryCase{"listed_folder", false}, FactoryCase{"linked_sub_folder", false},
                      FactoryCase{"linked_content_folder", false},
                      FactoryCase{"linked_file", false}),
    hub::testing::case_name);

// The broken record is first in the list and lists a missing file; the second is complete, so the
// state reports its 1.2.0, not 1.0.0. No record has slug velmar, so installed stays empty.
TEST_F(InstallState, TheFirstCompleteFactoryRecordIsTaken) {
    Installed broken = factory_record({"_velmar-library.json", "a.wav"});
    broken.files.push_back((factory() / "missing.wav").string());
    broken.version = "1.0.0";
    Installed complete = factory_record({"_velmar-library.json", "a.wav"});
    ASSERT_TRUE(write_installed_record(app, {broken, complete}));
    const auto s = state("velmar");
    ASSERT_TRUE(s.factory);
    EXPECT_EQ(s.factory->version, "1.2.0");
    EXPECT_FALSE(s.installed);
}

}  // namespace
}  // namespace hub::install::testing
