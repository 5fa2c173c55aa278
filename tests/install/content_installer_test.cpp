#include "install/content_installer.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "digest/sha256.hpp"
#include "exchange.hpp"
#include "install/install_lock.hpp"
#include "install/install_state.hpp"
#include "install/installed_record.hpp"
#include "install/work_folders.hpp"
#include "platform/files/folder_snapshot.hpp"
#include "platform/files/work_folder.hpp"
#include "platform/files/work_journal.hpp"
#include "platform/process/process_id.hpp"
#include "preferences/preferences_fixture.hpp"
#include "support/after_unlink.hpp"
#include "support/stopped_child.hpp"
#include "tree_snapshot.hpp"

namespace hub::install {
namespace {

namespace fs = std::filesystem;
using hub::install::testing::tree_snapshot;
using hub::preferences::testing::names_in;
using hub::preferences::testing::PreferencesTest;
using hub::testing::read_file;
using hub::testing::write_file;

const std::string UNRECORDED =
    "The factory folder contains files the Hub did not install. They were left untouched; choose "
    "an empty content location.";
const std::string THROUGH_LINK = "The factory destination passes through a link or file.";

// The system's folder work, except that chosen moves fail, and that hooks may meddle with the
// folders before each move or copy and after each removal, as another program might.
class MeddlingOps : public platform::FileOps {
  public:
    platform::FileResult<void> move(const fs::path& from, const fs::path& to) override {
        ++moves;
        if (before_move) before_move(from, to);
        if (std::ranges::find(failing_moves, moves) != failing_moves.end())
            return std::unexpected(platform::FileError{"refused on cue", false});
        auto moved = FileOps::move(from, to);
        if (moved && after_move) after_move(from, to);
        return moved;
    }
    platform::FileResult<void> copy_file(const fs::path& from, const platform::FolderHandle& folder,
                                         std::string_view name) override {
        if (before_copy) before_copy();
        return FileOps::copy_file(from, folder, name);
    }
    platform::FileResult<void> remove_all(const fs::path& path) override {
        auto removed = FileOps::remove_all(path);
        if (after_remove_all) after_remove_all(path);
        return removed;
    }
    // The library in place is taken down as if it had stood untouched for an hour, unless
    // `just_now`: then as now, waiting for files stamped a moment ago to settle, with
    // `as_settled` run as the wait ends.
    std::optional<platform::FolderSnapshot> snapshot(
        const platform::FolderHandle& folder) override {
        if (just_now)
            return platform::take_settled_folder_snapshot(folder, [&](auto moment) {
                platform::sleep_until(moment);
                if (as_settled) as_settled();
            });
        return platform::take_folder_snapshot(
            folder, std::chrono::system_clock::now() + std::chrono::hours(1));
    }

    int moves = 0;
    bool just_now = false;
    std::function<void()> as_settled;
    std::vector<int> failing_moves;
    std::function<void(const fs::path& from, const fs::path& to)> before_move;
    std::function<void(const fs::path& from, const fs::path& to)> after_move;
    std::function<void()> before_copy;
    std::function<void(const fs::path& path)> after_remove_all;
};

class ContentInstallerTest : public PreferencesTest {
  protected:
    fs::path content() const { return default_content(); }
    fs::path destination() const { return content() / "velmar_factory"; }

    // A work folder holding a verified library: the marker and two samples, at the top or in
    // the folder `below`.
    fs::path lay_work(const std::string& generation, const fs::path& below = {}) {
        const fs::path work = temp / "staging" / ("open-1-" + std::to_string(works_++));
        write_file(work / below / "_velmar-library.json",
                   "{\"generation\":\"" + generation + "\"}");
        write_file(work / below / "Samples/Kick.wav", "kick " + generation);
        write_file(work / below / "Presets/Warm.qorinpreset", "warm " + generation);
        return work;
    }

    // What the signed manifest of a verified work folder lists: every file in it.
    static std::vector<records::Member> members_of(const fs::path& work) {
        std::vector<records::Member> members;
        for (const auto& entry : fs::recursive_directory_iterator(work))
            if (entry.is_regular_file() && !entry.is_symlink()) {
                const std::string data = read_file(entry.path());
                members.push_back({entry.path().lexically_relative(work).generic_string(),
                                   data.size(), digest::sha256_hex(data)});
            }
        return members;
    }

    Result<records::Installed> install(const fs::path& work, platform::FileOps& ops) {
        return install_content(app, work, "velmar_factory", "sample_library", "1.2.0",
                               members_of(work), recorded, ops);
    }
    Result<records::Installed> install(const fs::path& work) { return install(work, settled); }

    void record(const records::Installed& installed) {
        for (const std::string& file : installed.files) recorded.insert(file);
    }

    // A library installed afresh in an empty content folder, its files recorded or left to be
    // recognised by the signed members' bytes alone.
    void install_first_library(bool record_it, const std::string& name) {
        fs::remove_all(content());
        recorded = {};
        auto first = install(lay_work("one"));
        ASSERT_TRUE(first) << name;
        if (record_it) record(*first);
    }

    // The work-folder journals and what is kept beside them: nothing once every folder settled.
    std::vector<std::string> journal_files() const {
        return names_in(temp / "data/app.zorvaworks.hub/work-folders");
    }

    // Names in the content folder other than the library: work folders left behind.
    std::vector<std::string> leftovers() const {
        std::vector<std::string> names = names_in(content());
        std::erase(names, "velmar_factory");
        return names;
    }

    // Runs an install of `work` in a child process and kills it right after the old library was
    // set aside, or once the new one went in; returns the folder the old library was set aside to.
    fs::path kill_install_in_the_swap(const fs::path& work, bool after_activation) {
        hub::testing::StoppedChild child([&](const std::function<void()>& stop_here) {
            MeddlingOps ops;
            ops.after_move = [&](const fs::path& from, const fs::path& to) {
                if ((after_activation ? to : from) == destination()) stop_here();
            };
            (void)install(work, ops);
        });
        EXPECT_TRUE(child.stopped());
        child.kill();
        for (const std::string& name : leftovers())
            if (name.starts_with(".velmar-factory-previous-")) return content() / name;
        ADD_FAILURE() << "no library was set aside";
        return {};
    }

    PathSet recorded;
    MeddlingOps settled;
    int works_ = 0;
};

TEST_F(ContentInstallerTest, FirstInstallPlacesTheLibraryAndListsEveryFile) {
    auto installed = install(lay_work("one"));
    ASSERT_TRUE(installed) << installed.error().message;
    EXPECT_EQ(installed->product_slug, "velmar_factory");
    EXPECT_EQ(installed->kind, records::ItemKind::Content);
    EXPECT_TRUE(installed->bundles.empty());
    EXPECT_EQ(installed->version, "1.2.0");
    EXPECT_EQ(installed->path, destination().string());
    std::vector<std::string> files = installed->files;
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{
                         (destination() / "Presets/Warm.qorinpreset").string(),
                         (destination() / "Samples/Kick.wav").string(),
                         (destination() / "_velmar-library.json").string(),
                     }));
    EXPECT_EQ(read_file(destination() / "Samples/Kick.wav"), "kick one");
    EXPECT_TRUE(leftovers().empty());
}

TEST_F(ContentInstallerTest, ReinstallReplacesARecordedLibraryAndDropsThePreviousOne) {
    auto first = install(lay_work("one"));
    ASSERT_TRUE(first);
    record(*first);
    auto second = install(lay_work("two"));
    ASSERT_TRUE(second) << second.error().message;
    EXPECT_EQ(read_file(destination() / "Samples/Kick.wav"), "kick two");
    EXPECT_TRUE(leftovers().empty());
}

TEST_F(ContentInstallerTest, AnEmptyFolderAtTheDestinationIsReplaced) {
    fs::create_directories(destination());
    ASSERT_TRUE(install(lay_work("one")));
    EXPECT_EQ(read_file(destination() / "Samples/Kick.wav"), "kick one");
    EXPECT_TRUE(leftovers().empty());
}

TEST_F(ContentInstallerTest, ALibraryWithAnUnrecordedFileIsLeftUntouched) {
    struct Case {
        const char* name;
        bool record_first;
        fs::path extra;  // added to the installed library; empty for none
    };
    for (const Case& c :
         {Case{"one extra file", true, "Samples/Mine.wav"}, Case{"nothing recorded", false, ""}}) {
        fs::remove_all(destination());
        recorded = {};
        auto first = install(lay_work("one"));
        ASSERT_TRUE(first);
        if (c.record_first) record(*first);
        if (!c.extra.empty()) write_file(destination() / c.extra, "mine");
        auto refused = install(lay_work("two"));
        ASSERT_FALSE(refused) << c.name;
        EXPECT_EQ(refused.error(), hub_error(ErrorKind::Untrusted, UNRECORDED)) << c.name;
        EXPECT_EQ(read_file(destination() / "Samples/Kick.wav"), "kick one") << c.name;
        EXPECT_TRUE(leftovers().empty()) << c.name;
    }
}

// With its record lost, a library that holds nothing but the members the package places, byte
// for byte, is the Hub's own: it is replaced, and the old one is dropped unless it gained files
// during the install.
TEST_F(ContentInstallerTest, ALibraryOfTheMembersOwnBytesIsReplacedWithoutARecord) {
    struct Case {
        const char* name;
        fs::path below;  // where the package keeps the library in its work folder
        bool added_meanwhile;
    };
    for (const Case& c :
         {Case{"the library", "", false}, Case{"the library in a Payload folder", "PayLoad", false},
          Case{"a file added during the install", "", true}}) {
        fs::remove_all(content());
        recorded = {};
        ASSERT_TRUE(install(lay_work("one", c.below))) << c.name;
        fs::path previous;
        MeddlingOps ops;
        ops.before_move = [&](const fs::path& from, const fs::path& to) {
            if (from == destination()) previous = to;
            if (to == destination() && c.added_meanwhile)
                write_file(previous / "Samples/Added.wav", "added meanwhile");
        };
        ::testing::internal::CaptureStderr();
        auto again = install(lay_work("one", c.below), ops);
        const std::string err = ::testing::internal::GetCapturedStderr();
        ASSERT_TRUE(again) << c.name << ": " << again.error().message;
        EXPECT_EQ(again->files.size(), 3u) << c.name;
        EXPECT_EQ(read_file(destination() / "Samples/Kick.wav"), "kick one") << c.name;
        if (c.added_meanwhile) {
            EXPECT_EQ(read_file(previous / "Samples/Added.wav"), "added meanwhile") << c.name;
            EXPECT_EQ(err, "[hub] Previous factory folder preserved at " + previous.string() +
                               " because its contents changed during installation.\n")
                << c.name;
            EXPECT_EQ(leftovers(), std::vector<std::string>{previous.filename().string()})
                << c.name;
        } else {
            EXPECT_EQ(err, "") << c.name;
            EXPECT_TRUE(leftovers().empty()) << c.name;
        }
    }
}

TEST_F(ContentInstallerTest, RecordsOfAnotherContentFolderDoNotCountHere) {
    recorded.insert((temp / "elsewhere/velmar_factory/Samples/Kick.wav").string());
    fs::create_directories(destination() / "Samples");
    write_file(destination() / "Samples/Kick.wav", "old");
    auto refused = install(lay_work("one"));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message, UNRECORDED);
}

TEST_F(ContentInstallerTest, RecordedPathsCompareAsPaths) {
    auto first = install(lay_work("one"));
    ASSERT_TRUE(first);
    for (std::string file : first->files) {
        // The same paths written with other separators, doubled slashes and "." components.
        std::ranges::replace(file, '/', '\\');
        file.insert(file.rfind('\\'), "\\.\\");
        recorded.insert(file);
    }
    EXPECT_TRUE(install(lay_work("two")));
}

TEST_F(ContentInstallerTest, TheDestinationMustNotPassThroughALinkOrFile) {
    const fs::path real = temp / "real";
    fs::create_directories(real);
    const std::vector<std::pair<const char*, std::function<void()>>> layouts = {
        {"library folder is a link",
         [&] {
             fs::create_directories(content());
             fs::create_directory_symlink(real, destination());
         }},
        {"library folder is a file", [&] { write_file(destination(), "x"); }},
        {"content folder is a link", [&] { fs::create_directory_symlink(real, content()); }},
        {"a folder above is a file", [&] { write_file(content(), "x"); }},
    };
    for (const auto& [name, lay] : layouts) {
        fs::remove_all(content());
        fs::create_directories(content().parent_path());
        lay();
        auto refused = install(lay_work("one"));
        ASSERT_FALSE(refused) << name;
        EXPECT_EQ(refused.error(), hub_error(ErrorKind::Untrusted, THROUGH_LINK)) << name;
        EXPECT_TRUE(fs::is_empty(real)) << name;
    }
}

TEST_F(ContentInstallerTest, RefusesPayloadsThatAreNotAPlainLibrary) {
    struct Case {
        const char* name;
        std::function<void(const fs::path& work)> spoil;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"marker missing", [](const fs::path& w) { fs::remove(w / "_velmar-library.json"); },
         "The Velmar factory marker is missing."},
        {"marker is a folder",
         [](const fs::path& w) {
             fs::remove(w / "_velmar-library.json");
             fs::create_directories(w / "_velmar-library.json");
         },
         "The Velmar factory marker is missing."},
        {"name starting with a dot",
         [](const fs::path& w) { write_file(w / "Samples/.hidden.wav", "x"); },
         "Invalid factory filename."},
        {"link in the payload",
         [](const fs::path& w) { fs::create_symlink("Kick.wav", w / "Samples/Link.wav"); },
         "Linked factory content is not allowed."},
        {"nine levels deep",
         [](const fs::path& w) { write_file(w / "1/2/3/4/5/6/7/8/9/a.wav", "x"); },
         "Unexpected factory layout."},
    };
    for (const Case& c : cases) {
        const fs::path work = lay_work("one");
        c.spoil(work);
        auto refused = install(work);
        ASSERT_FALSE(refused) << c.name;
        EXPECT_EQ(refused.error(), hub_error(ErrorKind::Untrusted, c.message)) << c.name;
        EXPECT_FALSE(fs::exists(destination())) << c.name;
        EXPECT_TRUE(!fs::exists(content()) || leftovers().empty()) << c.name;
    }
}

TEST_F(ContentInstallerTest, EightLevelsDeepPass) {
    const fs::path work = lay_work("one");
    write_file(work / "1/2/3/4/5/6/7/8/a.wav", "x");
    auto installed = install(work);
    ASSERT_TRUE(installed) << installed.error().message;
    EXPECT_EQ(read_file(destination() / "1/2/3/4/5/6/7/8/a.wav"), "x");
}

TEST_F(ContentInstallerTest, ALinkInTheInstalledLibraryIsRefused) {
    auto first = install(lay_work("one"));
    ASSERT_TRUE(first);
    record(*first);
    fs::create_symlink("Kick.wav", destination() / "Samples/Link.wav");
    auto refused = install(lay_work("two"));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message, "Linked factory content is not allowed.");
}

TEST_F(ContentInstallerTest, APayloadFolderInAnyCaseIsTheContentRoot) {
    const fs::path work = temp / "staging/open-1-9";
    write_file(work / "PayLoad/_velmar-library.json", "{}");
    write_file(work / "PayLoad/Samples/Kick.wav", "kick");
    auto installed = install(work);
    ASSERT_TRUE(installed) << installed.error().message;
    EXPECT_EQ(read_file(destination() / "Samples/Kick.wav"), "kick");
}

TEST_F(ContentInstallerTest, APreviousLibraryChangedDuringTheInstallIsKeptAndReported) {
    auto first = install(lay_work("one"));
    ASSERT_TRUE(first);
    record(*first);
    fs::path kept;
    MeddlingOps ops;
    ops.before_move = [&](const fs::path& from, const fs::path& to) {
        if (from == destination()) kept = to;
        if (to == destination()) write_file(kept / "Samples/Added.wav", "added meanwhile");
    };
    ::testing::internal::CaptureStderr();
    auto second = install(lay_work("two"), ops);
    const std::string err = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(second) << second.error().message;
    EXPECT_EQ(read_file(destination() / "Samples/Kick.wav"), "kick two");
    ASSERT_TRUE(kept.filename().string().starts_with(".velmar-factory-previous-"));
    EXPECT_EQ(kept.parent_path(), content());
    EXPECT_EQ(read_file(kept / "Samples/Added.wav"), "added meanwhile");
    EXPECT_EQ(read_file(kept / "Samples/Kick.wav"), "kick one");
    EXPECT_EQ(err, "[hub] Previous factory folder preserved at " + kept.string() +
                       " because its contents changed during installation.\n");
    EXPECT_EQ(leftovers(), std::vector<std::string>{kept.filename().string()});
}

TEST_F(ContentInstallerTest, AFailedActivationPutsTheOldLibraryBack) {
    auto first = install(lay_work("one"));
    ASSERT_TRUE(first);
    record(*first);
    MeddlingOps ops;
    ops.failing_moves = {2};  // incoming to the library's place
    auto failed = install(lay_work("two"), ops);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), internal_error("refused on cue"));
    EXPECT_EQ(read_file(destination() / "Samples/Kick.wav"), "kick one");
    EXPECT_TRUE(leftovers().empty());
}

TEST_F(ContentInstallerTest, AFailedRestoreKeepsBothFoldersAndSaysWhere) {
    auto first = install(lay_work("one"));
    ASSERT_TRUE(first);
    record(*first);
    MeddlingOps ops;
    fs::path previous;
    ops.before_move = [&](const fs::path& from, const fs::path& to) {
        if (from == destination()) previous = to;
    };
    ops.failing_moves = {2, 3};  // the activation and the move back
    auto failed = install(lay_work("two"), ops);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), internal_error("Factory activation failed (refused on cue); the "
                                             "previous library is preserved at " +
                                             previous.string() + " (refused on cue)."));
    EXPECT_FALSE(fs::exists(destination()));
    EXPECT_EQ(read_file(previous / "Samples/Kick.wav"), "kick one");
    EXPECT_EQ(leftovers().size(), 2u);  // incoming and previous
}

TEST_F(ContentInstallerTest, AFailedFirstActivationLeavesNothing) {
    MeddlingOps ops;
    ops.failing_moves = {1};
    auto failed = install(lay_work("one"), ops);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), internal_error("refused on cue"));
    EXPECT_FALSE(fs::exists(destination()));
    EXPECT_TRUE(leftovers().empty());
}

// An exception while the old library is aside (memory exhausted, say) puts it back on its way
// out, and the task answers as any failed task does.
TEST_F(ContentInstallerTest, AnExceptionInTheSwapPutsTheOldLibraryBack) {
    auto first = install(lay_work("one"));
    ASSERT_TRUE(first);
    record(*first);
    const std::string before = tree_snapshot(destination());
    const fs::path work = lay_work("two");
    MeddlingOps ops;
    ops.before_move = [&, thrown = false](const fs::path&, const fs::path& to) mutable {
        if (to == destination() && !std::exchange(thrown, true)) throw std::bad_alloc();
    };
    auto failed = INSTALL_LOCK.run_holding([&] { return install(work, ops); });
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), task_failed_error("std::bad_alloc"));
    EXPECT_EQ(tree_snapshot(destination()), before);
    EXPECT_TRUE(leftovers().empty());
}

// An install killed in the library's swap leaves nothing for good: the next install's clean-up
// puts the old library back when nothing stands in its place, else removes it.
TEST_F(ContentInstallerTest, AnInstallKilledInTheSwapIsSettledByTheNextCleanUp) {
    struct Case {
        const char* name;
        bool after_activation;
        const char* library;
    };
    for (const Case& c : {Case{"killed with the old library set aside", false, "kick one"},
                          Case{"killed once the new library went in", true, "kick two"}}) {
        fs::remove_all(content());
        recorded = {};
        auto first = install(lay_work("one"));
        ASSERT_TRUE(first) << c.name;
        record(*first);
        kill_install_in_the_swap(lay_work("two"), c.after_activation);
        EXPECT_FALSE(leftovers().empty()) << c.name;

        EXPECT_TRUE(platform::remove_abandoned_work_folders().empty()) << c.name;
        EXPECT_EQ(read_file(destination() / "Samples/Kick.wav"), c.library) << c.name;
        EXPECT_TRUE(leftovers().empty()) << c.name;
    }
}

// What may happen to the old library once it was judged the Hub's own: each change but the first
// keeps it, whether its files were recorded or found to be the signed members' bytes.
struct LibraryChange {
    const char* name;
    std::function<void(const fs::path& library)> make;
};

// The sample written over in place with other bytes of its size, its modification time put back
// when `times_kept`: only the change time, which no one can set back, still shows it.
void edit_kick_in_place(const fs::path& library, bool times_kept) {
    const fs::path kick = library / "Samples/Kick.wav";
    struct stat before {};
    ASSERT_EQ(::stat(kick.c_str(), &before), 0);
    std::string bytes = read_file(kick);
    std::ranges::transform(bytes, bytes.begin(), [](char c) { return c == 'k' ? 'K' : c; });
    write_file(kick, bytes);
    if (!times_kept) return;
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, kick.c_str(), times, 0), 0);
}

const std::vector<LibraryChange> LIBRARY_CHANGES = {
    {"nothing changed", nullptr},
    {"a file added", [](const fs::path& l) { write_file(l / "Samples/Added.wav", "mine"); }},
    {"a sample edited in place", [](const fs::path& l) { edit_kick_in_place(l, false); }},
    {"a sample edited in place, its times put back",
     [](const fs::path& l) { edit_kick_in_place(l, true); }},
};

std::string kept_line(const fs::path& previous) {
    return "[hub] Previous factory folder preserved at " + previous.string() +
           " because its contents changed during installation.\n";
}

TEST_F(ContentInstallerTest, APreviousLibraryChangedAfterItWasJudgedIsKeptAndSaid) {
    for (const bool record_first : {true, false}) {
        for (const LibraryChange& change : LIBRARY_CHANGES) {
            const std::string name =
                std::string(change.name) + (record_first ? ", recorded" : ", members' bytes");
            install_first_library(record_first, name);
            if (HasFatalFailure()) return;
            fs::path previous;
            MeddlingOps ops;
            ops.before_move = [&](const fs::path& from, const fs::path& to) {
                if (from == destination()) previous = to;
            };
            ops.after_move = [&](const fs::path&, const fs::path& to) {
                if (to == destination() && change.make) change.make(previous);
            };
            ::testing::internal::CaptureStderr();
            auto again = install(lay_work("one"), ops);
            const std::string err = ::testing::internal::GetCapturedStderr();
            ASSERT_TRUE(again) << name << ": " << again.error().message;
            EXPECT_EQ(read_file(destination() / "Samples/Kick.wav"), "kick one") << name;
            if (change.make) {
                EXPECT_EQ(err, kept_line(previous)) << name;
                EXPECT_EQ(leftovers(), std::vector<std::string>{previous.filename().string()})
                    << name;
                EXPECT_TRUE(fs::exists(previous / "_velmar-library.json")) << name;
            } else {
                EXPECT_EQ(err, "") << name;
                EXPECT_TRUE(leftovers().empty()) << name;
            }
            EXPECT_TRUE(journal_files().empty()) << name;
        }
    }
}

// Moved elsewhere by the user once set aside, the old library is theirs: nothing in it goes.
TEST_F(ContentInstallerTest, APreviousLibraryMovedElsewhereMeanwhileIsLeftWhole) {
    auto first = install(lay_work("one"));
    ASSERT_TRUE(first);
    record(*first);
    const std::string before = tree_snapshot(destination());
    MeddlingOps ops;
    fs::path previous;
    ops.before_move = [&](const fs::path& from, const fs::path& to) {
        if (from == destination()) previous = to;
    };
    ops.after_move = [&](const fs::path&, const fs::path& to) {
        if (to == destination()) fs::rename(previous, temp / "moved-by-user");
    };
    ::testing::internal::CaptureStderr();
    auto again = install(lay_work("two"), ops);
    const std::string err = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(again) << again.error().message;
    EXPECT_EQ(tree_snapshot(temp / "moved-by-user"), before);
    EXPECT_EQ(err, kept_line(previous));
    EXPECT_TRUE(journal_files().empty());
}

// A library installed a moment ago is judged once its files' stamps have settled: a reinstall
// right after an install removes it, unless it was written to just as the wait ended (a file
// stamped then could change again unseen, so nothing proves the library unchanged).
TEST_F(ContentInstallerTest, APreviousLibraryStampedJustNowIsJudgedOnceSettled) {
    struct Case {
        const char* name;
        std::function<void()> as_settled;
    };
    const std::vector<Case> cases = {
        {"left alone", nullptr},
        {"a sample edited in place as the wait ends",
         [&] { edit_kick_in_place(destination(), false); }},
    };
    for (const Case& c : cases) {
        install_first_library(true, c.name);
        if (HasFatalFailure()) return;
        MeddlingOps ops;
        ops.just_now = true;
        ops.as_settled = c.as_settled;
        fs::path previous;
        ops.before_move = [&](const fs::path& from, const fs::path& to) {
            if (from == destination()) previous = to;
        };
        ::testing::internal::CaptureStderr();
        auto again = install(lay_work("two"), ops);
        const std::string err = ::testing::internal::GetCapturedStderr();
        ASSERT_TRUE(again) << c.name << ": " << again.error().message;
        EXPECT_EQ(read_file(destination() / "Samples/Kick.wav"), "kick two") << c.name;
        if (c.as_settled) {
            EXPECT_EQ(err, kept_line(previous)) << c.name;
            EXPECT_EQ(read_file(previous / "Samples/Kick.wav"), "KicK one") << c.name;
        } else {
            EXPECT_EQ(err, "") << c.name;
            EXPECT_TRUE(leftovers().empty()) << c.name;
        }
        EXPECT_TRUE(journal_files().empty()) << c.name;
    }
}

// Only the very folder judged is set aside: a folder put in its place after the look goes back
// there, and the install fails, leaving both as they are.
TEST_F(ContentInstallerTest, AFolderPutInTheLibrarysPlaceIsNeverSetAsideForIt) {
    auto first = install(lay_work("one"));
    ASSERT_TRUE(first);
    record(*first);
    MeddlingOps ops;
    ops.before_move = [&](const fs::path& from, const fs::path&) {
        if (from != destination()) return;
        fs::rename(destination(), temp / "moved-away");
        write_file(destination() / "Samples/Kick.wav", "theirs");
    };
    auto refused = install(lay_work("two"), ops);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), internal_error("the work folder was replaced during the install"));
    EXPECT_EQ(tree_snapshot(destination()), "Samples/\nSamples/Kick.wav = theirs\n");
    EXPECT_EQ(read_file(temp / "moved-away/Samples/Kick.wav"), "kick one");
    EXPECT_TRUE(leftovers().empty());
    EXPECT_TRUE(journal_files().empty());
}

// Killed once the new library went in, before the old one was looked at again: the next
// install's clean-up judges it as the install would have.
TEST_F(ContentInstallerTest, AfterAKillTheCleanUpRemovesThePreviousLibraryOnlyUnchanged) {
    for (const bool record_first : {true, false}) {
        for (const LibraryChange& change : LIBRARY_CHANGES) {
            const std::string name =
                std::string(change.name) + (record_first ? ", recorded" : ", members' bytes");
            install_first_library(record_first, name);
            if (HasFatalFailure()) return;
            const fs::path previous = kill_install_in_the_swap(lay_work("one"), true);
            if (change.make) change.make(previous);
            const std::string before = tree_snapshot(previous);

            const std::vector<fs::path> kept = platform::remove_abandoned_work_folders();
            EXPECT_EQ(read_file(destination() / "Samples/Kick.wav"), "kick one") << name;
            if (change.make) {
                EXPECT_EQ(kept, std::vector<fs::path>{previous}) << name;
                EXPECT_EQ(tree_snapshot(previous), before) << name;
                // Kept for good: a later clean-up leaves it too.
                EXPECT_TRUE(platform::remove_abandoned_work_folders().empty()) << name;
                EXPECT_EQ(tree_snapshot(previous), before) << name;
            } else {
                EXPECT_TRUE(kept.empty()) << name;
                EXPECT_TRUE(leftovers().empty()) << name;
            }
            EXPECT_TRUE(journal_files().empty()) << name;
        }
    }
}

// Killed in the middle of removing the old library, once one of its files went: what is left is
// still the Hub's own, and the next clean-up finishes the removal; anything added or changed since
// keeps what is left, whole, and is said.
TEST_F(ContentInstallerTest, ARemovalCutShortByAKillIsFinishedOnlyWhileUnchanged) {
    for (const LibraryChange& change : LIBRARY_CHANGES) {
        install_first_library(true, change.name);
        if (HasFatalFailure()) return;
        hub::testing::StoppedChild child([&](const std::function<void()>& stop_here) {
            hub::testing::after_next_unlink_of("Warm.qorinpreset", stop_here);
            (void)install(lay_work("two"));
        });
        ASSERT_TRUE(child.stopped()) << change.name;
        child.kill();
        const std::vector<std::string> left = leftovers();
        ASSERT_EQ(left.size(), 1u) << change.name;
        const fs::path previous = content() / left.front();
        ASSERT_FALSE(fs::exists(previous / "Presets/Warm.qorinpreset")) << change.name;
        if (change.make) change.make(previous);
        const std::string before = tree_snapshot(previous);

        const std::vector<fs::path> kept = platform::remove_abandoned_work_folders();
        EXPECT_EQ(read_file(destination() / "Samples/Kick.wav"), "kick two") << change.name;
        if (change.make) {
            EXPECT_EQ(kept, std::vector<fs::path>{previous}) << change.name;
            EXPECT_EQ(tree_snapshot(previous), before) << change.name;
        } else {
            EXPECT_TRUE(kept.empty()) << change.name;
            EXPECT_TRUE(leftovers().empty()) << change.name;
        }
        EXPECT_TRUE(journal_files().empty()) << change.name;
    }
}

// The work folder's name is easy to guess: the next one this process will use.
class ContentWorkNames : public ContentInstallerTest {
  protected:
    fs::path next_incoming() const {
        return content() /
               (".velmar-factory-incoming-" + std::to_string(platform::current_process_id()) + "-" +
                std::to_string(INSTALL_FOLDER_COUNTER.load()));
    }
    // A folder outside the content folder that links point at; nothing may land there.
    fs::path outside() const { return temp / "outside"; }
    void plant_link(const fs::path& at) const {
        fs::create_directories(outside());
        fs::create_directories(content());
        fs::create_directory_symlink(outside(), at);
    }
    void expect_outside_untouched(const std::string& before, const char* name) const {
        EXPECT_EQ(tree_snapshot(outside()), before) << name;
        EXPECT_FALSE(fs::is_symlink(destination())) << name;
    }
};

// Something at the work name may be the user's: it is left as it is, unfollowed, and the install
// takes the next name.
TEST_F(ContentWorkNames, ALinkAtTheWorkNameIsLeftUnfollowedAndTheLibraryInstalled) {
    const fs::path planted = next_incoming();
    plant_link(planted);
    auto installed = install(lay_work("one"));
    ASSERT_TRUE(installed) << installed.error().message;
    EXPECT_TRUE(fs::is_empty(outside()));
    EXPECT_TRUE(fs::is_symlink(planted));
    EXPECT_TRUE(fs::is_directory(fs::symlink_status(destination())));
    EXPECT_EQ(read_file(destination() / "Samples/Kick.wav"), "kick one");
    EXPECT_EQ(leftovers(), std::vector<std::string>{planted.filename().string()});
}

// With every work name taken by someone else's folder, the install says so, and takes none: every
// incoming name on a first install, or the name the old library would be set aside to on a
// reinstall (it shares its number with the incoming name, so it has no other to go on to).
TEST_F(ContentWorkNames, EveryWorkNameTakenIsSaidAndLeftAsItIs) {
    struct Case {
        const char* name;
        bool reinstall;
        const char* prefix;
        int names;
    };
    for (const Case& c : {Case{"every incoming name", false, ".velmar-factory-incoming-",
                               platform::WORK_NAME_ATTEMPTS},
                          Case{"the previous name", true, ".velmar-factory-previous-", 1}}) {
        fs::remove_all(content());
        recorded = {};
        std::string library;
        if (c.reinstall) {
            auto first = install(lay_work("one"));
            ASSERT_TRUE(first) << c.name;
            record(*first);
            library = tree_snapshot(destination());
        }
        std::vector<fs::path> taken;
        const std::uint64_t next = INSTALL_FOLDER_COUNTER.load();
        for (int n = 0; n < c.names; ++n) {
            taken.push_back(content() / (c.prefix + std::to_string(platform::current_process_id()) +
                                         "-" + std::to_string(next + n)));
            write_file(taken.back() / "mine.txt", "mine");
        }
        auto refused = install(lay_work("two"));
        ASSERT_FALSE(refused) << c.name;
        EXPECT_EQ(refused.error(), internal_error("could not make a work folder beside the factory "
                                                  "library: File exists (os error 17)"))
            << c.name;
        for (const fs::path& folder : taken)
            EXPECT_EQ(tree_snapshot(folder), "mine.txt = mine\n") << c.name;
        if (c.reinstall) {
            EXPECT_EQ(tree_snapshot(destination()), library) << c.name;
            EXPECT_EQ(leftovers().size(), taken.size()) << c.name;
        } else {
            EXPECT_FALSE(fs::exists(destination())) << c.name;
        }
    }
}

// Another program puts a link at the work name while the install runs.
TEST_F(ContentWorkNames, ALinkPlantedDuringTheInstallNeverRedirectsIt) {
    struct Case {
        const char* name;
        bool reinstall;
        // Lays out the outside folder and sets the meddling on the ops.
        std::function<void(MeddlingOps& ops, const fs::path& incoming)> meddle;
        HubError error;
    };
    const auto swap_for_link = [this](const fs::path& incoming) {
        fs::rename(incoming, temp / "moved-away");
        fs::create_directory_symlink(outside(), incoming);
    };
    const auto swap_at_first_copy = [swap_for_link](MeddlingOps& ops, const fs::path& incoming) {
        ops.before_copy = [swap_for_link, incoming, done = false]() mutable {
            if (!std::exchange(done, true)) swap_for_link(incoming);
        };
    };
    const HubError replaced = internal_error("the work folder was replaced during the install");
    const auto exchange_at_activation = [this](MeddlingOps& ops, const fs::path& incoming) {
        fs::rename(lay_work("new"), outside());
        fs::create_directory_symlink(outside(), temp / "swapper");
        ops.before_move = [this, incoming](const fs::path& from, const fs::path&) {
            if (from == incoming) {
                ASSERT_TRUE(testing::exchange(incoming, temp / "swapper"));
            }
        };
    };
    const std::vector<Case> cases = {
        // Between the last look at the work name and the rename itself: only what the rename
        // brought can tell.
        {"exchanged for a link at the activation", false,
         [exchange_at_activation](MeddlingOps& ops, const fs::path& incoming) {
             exchange_at_activation(ops, incoming);
         },
         replaced},
        {"exchanged for a link at the reactivation", true,
         [exchange_at_activation](MeddlingOps& ops, const fs::path& incoming) {
             exchange_at_activation(ops, incoming);
         },
         replaced},
        {"swapped in during the copy", false,
         [this, swap_at_first_copy](MeddlingOps& ops, const fs::path& incoming) {
             fs::create_directories(outside());
             swap_at_first_copy(ops, incoming);
         },
         replaced},
        // The outside folder looks like the staged library, so only the last check can tell.
        {"swapped in before the activation", false,
         [this, swap_at_first_copy](MeddlingOps& ops, const fs::path& incoming) {
             fs::rename(lay_work("new"), outside());
             swap_at_first_copy(ops, incoming);
         },
         replaced},
        {"swapped in while the old library moves aside", true,
         [this, swap_for_link](MeddlingOps& ops, const fs::path& incoming) {
             fs::create_directories(outside());
             ops.before_move = [this, incoming, swap_for_link](const fs::path& from,
                                                               const fs::path&) {
                 if (from == destination()) swap_for_link(incoming);
             };
         },
         replaced},
    };
    for (const Case& c : cases) {
        fs::remove_all(content());
        fs::remove_all(outside());
        fs::remove_all(temp / "moved-away");
        fs::remove_all(temp / "swapper");
        recorded = {};
        if (c.reinstall) {
            auto first = install(lay_work("old"));
            ASSERT_TRUE(first) << c.name;
            record(*first);
        }
        const fs::path work = lay_work("new");
        MeddlingOps ops;
        const fs::path incoming = next_incoming();
        c.meddle(ops, incoming);
        const std::string before = tree_snapshot(outside());
        auto refused = install(work, ops);
        ASSERT_FALSE(refused) << c.name;
        EXPECT_EQ(refused.error(), c.error) << c.name;
        expect_outside_untouched(before, c.name);
        if (c.reinstall)
            EXPECT_EQ(read_file(destination() / "Samples/Kick.wav"), "kick old") << c.name;
        else
            EXPECT_FALSE(fs::exists(fs::symlink_status(destination()))) << c.name;
    }
}

// A linked home folder or a samples disk linked into the home folder is the user's own layout.
TEST_F(ContentInstallerTest, ALinkAboveTheContentFolderIsFollowedOnceAndInstalledUnder) {
    const fs::path real_home = temp / "disk/home";
    fs::create_directories(real_home);
    fs::create_directory_symlink(real_home, temp / "linked-home");
    env.set("APPDATA", (temp / "linked-home").string());
    const fs::path resolved = fs::canonical(real_home) / "ZORVA Works/Content/velmar_factory";

    auto installed = install(lay_work("one"));
    ASSERT_TRUE(installed) << installed.error().message;
    EXPECT_EQ(installed->path, resolved.string());
    EXPECT_EQ(read_file(resolved / "Samples/Kick.wav"), "kick one");
    for (const std::string& file : installed->files)
        EXPECT_TRUE(file.starts_with(resolved.string() + "/")) << file;

    // The library is found again where it was put, and a reinstall over it is allowed.
    ASSERT_TRUE(write_installed_record(app, {*installed}));
    auto state = product_install_state(app, "velmar");
    ASSERT_TRUE(state) << state.error().message;
    ASSERT_TRUE(state->factory);
    EXPECT_EQ(state->factory->path, resolved.string());
    record(*installed);
    EXPECT_TRUE(install(lay_work("two")));

    // A link at the content folder itself or below it is still refused.
    fs::remove_all(real_home / "ZORVA Works/Content");
    fs::create_directories(temp / "real");
    fs::create_directory_symlink(temp / "real", real_home / "ZORVA Works/Content");
    auto refused = install(lay_work("three"));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), hub_error(ErrorKind::Untrusted, THROUGH_LINK));
    EXPECT_TRUE(fs::is_empty(temp / "real"));
}

TEST(ContentRelativePath, AcceptsPlainNamesOnly) {
    EXPECT_EQ(content_relative_path("Samples/Kick.wav"), fs::path("Samples/Kick.wav"));
    for (const char* refused : {"", "/abs/a.wav", "../a.wav", "a/./b.wav", ".a.wav", "a/.b/c.wav",
                                "a\\b.wav", "bad\xff.wav"})
        EXPECT_FALSE(content_relative_path(refused)) << refused;
}

}  // namespace
}  // namespace hub::install
