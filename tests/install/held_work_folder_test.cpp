// Every caller that works below a work folder does so through the folder it holds, never through
// the folder's name: another program moves the work folder away and puts a folder of its own, with
// a file in it, at that name between the work folder's making and its use. Their folder gains and
// loses nothing, and the install either finishes from the folder held or answers that the work
// folder was replaced.

#include <gtest/gtest.h>

#include <functional>

#include "content_package/content_package.hpp"
#include "content_package/manifest_text.hpp"
#include "content_package/zip_fixture.hpp"
#include "fake_package_checks.hpp"
#include "install/content_installer.hpp"
#include "install/install_tasks.hpp"
#include "install/plugin_installer.hpp"
#include "install/work_folders.hpp"
#include "platform/files/work_folder.hpp"
#include "preferences/preferences_fixture.hpp"
#include "support/code_signing.hpp"
#include "support/hub_error_printer.hpp"
#include "tree_snapshot.hpp"

namespace hub::install::testing {
namespace {

namespace fs = std::filesystem;
using namespace hub::content_package::testing;
using hub::preferences::testing::PreferencesTest;
using hub::testing::read_file;
using hub::testing::write_file;

const std::string SHA(64, 'a');

struct Sample {
    std::string name;
    std::string data;
};

const std::vector<Sample> LIBRARY{{"_velmar-library.json", "{\"library\":\"factory\"}"},
                                  {"Samples/Kick.wav", "kick"},
                                  {"Presets/Warm.qorinpreset", "warm"}};

std::vector<records::Member> members_of(const std::vector<Sample>& samples) {
    std::vector<records::Member> members;
    for (const Sample& s : samples) members.push_back({s.name, s.data.size(), sha256_hex(s.data)});
    return members;
}

// The package checks' stand-in, with `before` run on the work folder first when it extracts.
class ChecksMeddlingAtExtraction final : public ChecksWithOwnExtraction {
  public:
    explicit ChecksMeddlingAtExtraction(std::function<void(const fs::path& work)> before)
        : before_(std::move(before)) {}
    Status extract_windows_package(const fs::path& zip,
                                   const platform::FolderHandle& workspace) const override {
        before_(fs::read_symlink(workspace.held_path()));
        return fake_package_checks().extract_windows_package(zip, workspace);
    }

  private:
    std::function<void(const fs::path& work)> before_;
};

// The system's folder work, with hooks after a work folder is made (before its first use) and
// before each copy and each move, as another program might meddle with the folders.
class OpsMeddling final : public platform::FileOps {
  public:
    platform::FileResult<platform::FolderHandle> create_new_folder(
        const fs::path& folder) override {
        auto made = FileOps::create_new_folder(folder);
        if (made && after_making) after_making(folder);
        return made;
    }
    platform::FileResult<void> copy_file(const fs::path& from, const platform::FolderHandle& folder,
                                         std::string_view name) override {
        if (before_copy) before_copy();
        return FileOps::copy_file(from, folder, name);
    }
    platform::FileResult<void> move(const fs::path& from, const fs::path& to) override {
        if (before_move) before_move(from);
        return FileOps::move(from, to);
    }
    std::function<void(const fs::path& folder)> after_making;
    std::function<void()> before_copy;
    std::function<void(const fs::path& from)> before_move;
};

class HeldWorkFolder : public PreferencesTest {
  public:
    using PreferencesTest::app;

    fs::path staging() const { return default_download(); }
    fs::path content() const { return default_content(); }
    fs::path plugins() const { return default_plugin(); }
    fs::path row() const { return temp / "row"; }
    fs::path moved_away() const { return row() / "moved-away"; }

    // A fresh start for each row, with their folder ready beside.
    void reset() {
        for (const fs::path& folder : {staging(), content(), plugins(), row()})
            fs::remove_all(folder);
        write_file(row() / "theirs" / "payload", "their file");
        theirs = row() / "theirs";
        replaced = false;
    }
    // Moves the work folder at `name` away and puts their folder there.
    void replace(const fs::path& name) {
        fs::rename(name, moved_away());
        fs::rename(theirs, name);
        theirs = name;
        replaced = true;
    }
    // Puts the work folder back at its name, their folder beside again.
    void put_back() {
        const fs::path name = theirs;
        theirs = row() / "theirs";
        fs::rename(name, theirs);
        fs::rename(moved_away(), name);
    }
    // The only entry of `folder` whose name begins with `prefix`.
    static fs::path only_entry(const fs::path& folder, std::string_view prefix) {
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path().filename().native().starts_with(prefix)) found.push_back(entry.path());
        EXPECT_EQ(found.size(), 1u) << folder << " " << prefix;
        return found.empty() ? fs::path() : found.front();
    }

    void library_installed() const {
        for (const Sample& s : LIBRARY)
            EXPECT_EQ(read_file(content() / "velmar_factory" / s.name), s.data) << s.name;
    }
    void bundle_installed() const {
        EXPECT_EQ(read_file(plugins() / "Tone.vst3/Contents/x86_64-win/Tone.vst3"),
                  signed_module(OUR_SUBJECT, "1.0.0"));
    }
    std::string stage_plugin() const {
        make_bundle(row() / "package", "Tone.vst3", signed_module(OUR_SUBJECT, "1.0.0"));
        return stage_package(staging(), SHA, row() / "package");
    }
    // A signed factory-library package in the download folder; returns its SHA-256.
    std::string stage_library() const {
        std::vector<ManifestMember> entries;
        for (const Sample& s : LIBRARY)
            entries.push_back({s.name, s.data.size(), sha256_hex(s.data)});
        std::vector<ZipMember> zipped{
            file_member("ZORVA-CONTENT.ps1",
                        hub::testing::signed_bytes(
                            unsigned_document(manifest_json("velmar_factory", "1.2.0", entries)),
                            "ZORVA-CONTENT.ps1", signing->publisher))};
        for (const Sample& s : LIBRARY) zipped.push_back(file_member(s.name, s.data, true));
        fs::create_directories(staging());
        write_zip(staging() / (SHA + ".zip"), zipped);
        return SHA;
    }
    // A verified library in a new "open-" work folder, as the content check hands it over.
    content_package::VerifiedContent verified_library() const {
        fs::create_directories(staging());
        // A folder that cannot be made throws, and fails the test there.
        platform::WorkFolder payload =
            platform::WorkFolder::create_in(staging(), INSTALL_WORKSPACE_PREFIX,
                                            INSTALL_FOLDER_COUNTER)
                .value();
        for (const Sample& s : LIBRARY) write_file(payload.path() / s.name, s.data);
        records::Manifest manifest{1, "velmar_factory", "1.2.0", 0, members_of(LIBRARY)};
        return {std::move(manifest), {OUR_SUBJECT, OUR_SUBJECT}, std::move(payload)};
    }

    std::optional<hub::testing::CodeSigningRoot> signing = hub::testing::build_code_signing();
    // Where their folder stands now.
    fs::path theirs;
    bool replaced = false;
};

Status done(const Result<records::Installed>& installed) {
    if (!installed) return std::unexpected(installed.error());
    return {};
}

struct Row {
    const char* name;
    bool needs_signing;
    // Runs the caller with their folder put at the work folder's name on cue.
    std::function<Status(HeldWorkFolder&)> run;
    // Finishes from the folder held; otherwise answers that the work folder was replaced.
    bool finishes;
    // What stands installed afterwards: the new product, or the old one left as it was.
    std::function<void(const HeldWorkFolder&)> expect_installed;
};

// A reinstall of the factory library whose staged copy another program replaces during the copy,
// and, when `put_back`, puts back as the old library is set aside, just before the swap.
std::function<Status(HeldWorkFolder&)> factory_reinstall(bool put_back) {
    using T = HeldWorkFolder;
    return [put_back](T& t) -> Status {
        const PathSet none;
        auto first = install_verified_content({t.app, {}, "velmar_factory", "sample_library", none},
                                              t.verified_library());
        if (!first) return std::unexpected(first.error());
        PathSet recorded;
        for (const std::string& file : first->files) recorded.insert(file);
        OpsMeddling ops;
        ops.before_copy = [&] {
            if (!t.replaced) t.replace(T::only_entry(t.content(), FACTORY_INCOMING_PREFIX));
        };
        ops.before_move = [&](const fs::path& from) {
            if (put_back && from == t.content() / "velmar_factory") t.put_back();
        };
        auto verified = t.verified_library();
        return done(install_content(t.app, verified.payload->handle().held_path(), "velmar_factory",
                                    "sample_library", "1.2.0", verified.manifest.entries, recorded,
                                    ops));
    };
}

std::vector<Row> rows() {
    using T = HeldWorkFolder;
    return {
        {"plug-in install: extraction and bundle search", false,
         [](T& t) -> Status {
             const std::string sha = t.stage_plugin();
             auto work = platform::WorkFolder::create_in(t.staging(), INSTALL_WORKSPACE_PREFIX,
                                                         INSTALL_FOLDER_COUNTER);
             if (!work) return std::unexpected(internal_error(work.error().description));
             t.replace(work->path());
             return done(install_plugin_package(t.app, t.staging() / (sha + ".zip"), *work, "tone",
                                                "plugin", {}, platform::system_file_ops(),
                                                fake_package_checks()));
         },
         true, &T::bundle_installed},
        {"plug-in package check", false,
         [](T& t) -> Status {
             const std::string sha = t.stage_plugin();
             const ChecksMeddlingAtExtraction checks(
                 [&](const fs::path& work) { t.replace(work); });
             HUB_TRY(checks.check_windows_package(t.staging() / (sha + ".zip")));
             return {};
         },
         true, [](const T&) {}},
        {"plug-in package check: extraction, right after the work folder is made", false,
         [](T& t) -> Status {
             const std::string sha = t.stage_plugin();
             OpsMeddling ops;
             ops.after_making = [&](const fs::path& work) { t.replace(work); };
             HUB_TRY(
                 fake_package_checks().check_windows_package(t.staging() / (sha + ".zip"), ops));
             return {};
         },
         true, [](const T&) {}},
        {"factory library: staging check", false, factory_reinstall(true), true,
         &T::library_installed},
        {"factory library: activation", false, factory_reinstall(false), false,
         &T::library_installed},
        {"content check: manifest and payload", true,
         [](T& t) -> Status {
             const std::string sha = t.stage_library();
             fs::create_directories(t.row() / "tools");
             hub::testing::Environment env(
                 {{"PATH", hub::testing::meddling_signature_tool(
                               t.row() / "tools",
                               hub::testing::replace_checked_folder(t.moved_away(), t.theirs))}});
             auto installed = install_staged_download(t.app, "velmar_factory", "sample_library",
                                                      sha, fake_package_checks());
             t.theirs = T::only_entry(t.staging(), ".content-check-");
             t.replaced = true;
             return done(installed);
         },
         true, &T::library_installed},
        {"content check: manifest, right after the work folder is made", true,
         [](T& t) -> Status {
             const std::string sha = t.stage_library();
             OpsMeddling ops;
             ops.after_making = [&](const fs::path& work) { t.replace(work); };
             auto verified = content_package::verify_content_package(
                 t.staging() / (sha + ".zip"), "velmar_factory",
                 platform::WorkName{t.staging(), INSTALL_WORKSPACE_PREFIX, &INSTALL_FOLDER_COUNTER},
                 ops);
             if (!verified) return std::unexpected(verified.error());
             const fs::path payload = verified->payload->path();
             const PathSet none;
             return done(install_verified_content(
                 {t.app, payload, "velmar_factory", "sample_library", none}, std::move(*verified)));
         },
         true, &T::library_installed},
        {"factory library: reads of the verified members", false,
         [](T& t) -> Status {
             auto verified = t.verified_library();
             t.replace(verified.payload->path());
             const PathSet none;
             return done(install_verified_content(
                 {t.app, verified.payload->path(), "velmar_factory", "sample_library", none},
                 std::move(verified)));
         },
         true, &T::library_installed},
    };
}

TEST_F(HeldWorkFolder, WhatIsPutAtAWorkFolderNameIsNeitherWrittenNorRead) {
    const bool can_sign = signing && hub::testing::have_signing_tools();
    for (const Row& row : rows()) {
        SCOPED_TRACE(row.name);
        if (row.needs_signing && !can_sign) {
            std::cout << "skipped without a code-signing root: " << row.name << "\n";
            continue;
        }
        reset();
        const std::string before = tree_snapshot(theirs);
        const Status outcome = row.run(*this);
        ASSERT_TRUE(replaced);
        if (row.finishes) {
            EXPECT_TRUE(outcome) << outcome.error().message;
        } else {
            ASSERT_FALSE(outcome);
            EXPECT_EQ(outcome.error(), internal_error(std::string(WORK_FOLDER_REPLACED)));
        }
        row.expect_installed(*this);
        EXPECT_EQ(tree_snapshot(theirs), before);
    }
}

}  // namespace
}  // namespace hub::install::testing
