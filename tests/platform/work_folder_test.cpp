// Work folders are removed by proof, never by name: each is entered in its process's journal
// before it is filled, and a clean-up removes only folders that a journal of an ended process
// still lists and that still are the very folder entered.

#include "platform/files/work_folder.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/files/folder_snapshot.hpp"
#include "platform/files/journal_file.hpp"
#include "platform/files/work_journal.hpp"
#include "support/scoped_environment.hpp"
#include "support/stopped_child.hpp"
#include "support/temp_dir.hpp"

namespace hub::platform {
namespace {

namespace fs = std::filesystem;
using hub::testing::read_file;
using hub::testing::TempDir;
using hub::testing::write_file;

std::atomic<std::uint64_t> TEST_COUNTER{0};

std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        names.push_back(it->path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// Another process of this program: it runs `work` (making work folders), says so, and waits to
// be killed, as when the window is closed or the program killed during an install.
class OtherProcess : public hub::testing::StoppedChild {
  public:
    explicit OtherProcess(const std::function<void()>& work)
        : StoppedChild([&](const std::function<void()>& stop_here) {
              work();
              stop_here();
          }) {
        EXPECT_TRUE(stopped());
    }
};

class WorkFolderTest : public ::testing::Test {
  protected:
    WorkFolderTest() { env.set("XDG_DATA_HOME", (temp / "data").string()); }

    fs::path journals() const { return temp / "data/app.zorvaworks.hub/work-folders"; }
    std::vector<std::string> journal_files() const { return names_in(journals()); }
    std::vector<JournalEntry> entries_of_the_only_journal() const {
        const auto files = journal_files();
        EXPECT_EQ(files.size(), 1u);
        if (files.size() != 1) return {};
        return open_entries(read_file(journals() / files.front()));
    }

    TempDir temp;
    hub::testing::Environment env;
    fs::path downloads = temp / "Downloads";
};

TEST_F(WorkFolderTest, IsEnteredBeforeItIsFilledAndGoesWithItsEntry) {
    fs::create_directories(downloads);
    {
        auto made = WorkFolder::create_in(downloads, "open-", TEST_COUNTER);
        ASSERT_TRUE(made) << made.error().description;
        const auto identity = made->handle().identity();
        ASSERT_TRUE(identity);
        EXPECT_EQ(entries_of_the_only_journal(),
                  (std::vector<JournalEntry>{JournalEntry{made->path(), *identity, std::nullopt}}));
        write_file(made->path() / "Tone.vst3/Contents/module", "module");
    }
    EXPECT_TRUE(names_in(downloads).empty());
    // A journal that lists nothing any more goes too.
    EXPECT_TRUE(journal_files().empty());
}

// A folder that is no longer the one made is not the program's to remove, not even on its way:
// neither a link nor a real folder of someone else's put at its name.
TEST_F(WorkFolderTest, WhatStandsInItsPlaceIsLeftAlone) {
    for (const bool link : {true, false}) {
        fs::remove_all(temp / "Downloads");
        fs::remove_all(temp / "elsewhere");
        fs::remove_all(temp / "moved-away");
        fs::create_directories(downloads);
        write_file(temp / "elsewhere/keep.wav", "keep");
        fs::path name;
        {
            auto made = WorkFolder::create_in(downloads, "open-", TEST_COUNTER);
            ASSERT_TRUE(made);
            name = made->path();
            fs::rename(made->path(), temp / "moved-away");
            if (link)
                fs::create_directory_symlink(temp / "elsewhere", made->path());
            else
                write_file(made->path() / "theirs.wav", "theirs");
        }
        EXPECT_EQ(read_file(temp / "elsewhere/keep.wav"), "keep") << link;
        if (!link) {
            EXPECT_EQ(read_file(name / "theirs.wav"), "theirs");
        }
        EXPECT_EQ(names_in(downloads).size(), 1u) << link;
        EXPECT_TRUE(journal_files().empty()) << link;
    }
}

TEST_F(WorkFolderTest, ANameSomethingElseHasIsSkippedAndLeftAsItIs) {
    fs::create_directories(downloads);
    const std::string pid = std::to_string(::getpid());
    const std::uint64_t next = TEST_COUNTER.load();
    write_file(downloads / ("open-" + pid + "-" + std::to_string(next)) / "mine.txt", "mine");
    fs::create_symlink(temp / "nowhere",
                       downloads / ("open-" + pid + "-" + std::to_string(next + 1)));
    auto made = WorkFolder::create_in(downloads, "open-", TEST_COUNTER);
    ASSERT_TRUE(made) << made.error().description;
    EXPECT_EQ(made->path().filename(), "open-" + pid + "-" + std::to_string(next + 2));
    EXPECT_EQ(read_file(downloads / ("open-" + pid + "-" + std::to_string(next)) / "mine.txt"),
              "mine");
}

TEST_F(WorkFolderTest, AMovedFolderIsEnteredUnderItsNewName) {
    fs::create_directories(downloads);
    auto made = WorkFolder::create_in(downloads, ".content-check-", TEST_COUNTER);
    ASSERT_TRUE(made);
    const fs::path old_path = made->path();
    ASSERT_TRUE(made->move_to(downloads / "open-1-0"));
    EXPECT_EQ(made->path(), downloads / "open-1-0");
    const auto entries = entries_of_the_only_journal();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].path, old_path);
    EXPECT_EQ(entries[1].path, downloads / "open-1-0");

    // Nothing may be at the new name: the folder then stays where it was.
    write_file(downloads / "taken/mine.txt", "mine");
    EXPECT_FALSE(made->move_to(downloads / "taken"));
    EXPECT_TRUE(fs::is_directory(downloads / "open-1-0"));
    EXPECT_EQ(read_file(downloads / "taken/mine.txt"), "mine");
}

// A folder made inside a work folder goes through that folder's handle from first to last: made
// there, moved out and, when it is dropped unmoved, removed there, while a folder of someone
// else's stands at the outer folder's name. It is entered in the journal beforehand.
TEST_F(WorkFolderTest, AFolderMadeInsideIsMadeMovedAndRemovedThroughTheHandle) {
    for (const bool moved_out : {true, false}) {
        SCOPED_TRACE(moved_out ? "moved out" : "dropped inside");
        fs::remove_all(downloads);
        fs::remove_all(temp / "moved-away");
        fs::create_directories(downloads);
        auto outer = WorkFolder::create_in(downloads, ".content-check-", TEST_COUNTER);
        ASSERT_TRUE(outer);
        fs::rename(outer->path(), temp / "moved-away");
        write_file(outer->path() / "payload" / "theirs.wav", "theirs");
        {
            auto inner = WorkFolder::create_inside(*outer, "payload");
            ASSERT_TRUE(inner) << inner.error().description;
            EXPECT_EQ(inner->path(), outer->path() / "payload");
            const auto identity = inner->handle().identity();
            ASSERT_TRUE(identity);
            EXPECT_EQ(entries_of_the_only_journal().back(),
                      (JournalEntry{outer->path() / "payload", *identity, std::nullopt}));
            write_file(inner->handle().held_path() / "Samples/Kick.wav", "kick");
            EXPECT_TRUE(fs::exists(temp / "moved-away/payload/Samples/Kick.wav"));
            if (moved_out) {
                ASSERT_TRUE(inner->move_to(downloads / "open-1-0"));
                EXPECT_EQ(read_file(downloads / "open-1-0/Samples/Kick.wav"), "kick");
            }
            EXPECT_EQ(names_in(temp / "moved-away"),
                      moved_out ? std::vector<std::string>{} : std::vector<std::string>{"payload"});
        }
        EXPECT_TRUE(names_in(temp / "moved-away").empty());
        EXPECT_EQ(names_in(outer->path()), std::vector<std::string>{"payload"});
        EXPECT_EQ(read_file(outer->path() / "payload" / "theirs.wav"), "theirs");
        EXPECT_FALSE(fs::exists(downloads / "open-1-0"));
    }
}

// The clean-up after ended processes: of the folders a killed process made, exactly those that
// still stand as made are removed; a running process's folders, the user's own folders of
// similar names and whatever took a work folder's place all stay.
TEST_F(WorkFolderTest, TheCleanUpRemovesWhatEndedProcessesProvablyLeft) {
    fs::create_directories(downloads);
    const fs::path content = temp / "Content";
    fs::create_directories(content);
    const std::vector<fs::path> users = {downloads / "open-2024-06", downloads / "open-1-0",
                                         content / ".velmar-factory-incoming-1-0",
                                         downloads / ".content-check-1-0"};
    for (const fs::path& folder : users) write_file(folder / "mine.txt", "mine");

    const auto make_folders = [&](const std::string& tag) {
        return [&, tag] {
            for (const auto& [folder, prefix] :
                 {std::pair{downloads, "open-"}, std::pair{content, ".velmar-factory-incoming-"},
                  std::pair{downloads, ".content-check-"}, std::pair{downloads, "replaced-"}}) {
                auto made = WorkFolder::create(folder / (prefix + tag));
                ASSERT_TRUE(made) << made.error().description;
                write_file(made->path() / "Samples/Kick.wav", "copy");
                made->leave();
            }
            // One that went before the process ended is struck and gone.
            auto done = WorkFolder::create(downloads / ("done-" + tag));
            ASSERT_TRUE(done);
        };
    };
    OtherProcess killed(make_folders("killed"));
    OtherProcess running(make_folders("running"));
    // The killed process's "replaced-" folder was moved away and a link put in its place.
    write_file(temp / "elsewhere/keep.wav", "keep");
    fs::rename(downloads / "replaced-killed", temp / "moved-away");
    fs::create_directory_symlink(temp / "elsewhere", downloads / "replaced-killed");
    killed.kill();

    remove_abandoned_work_folders();

    for (const fs::path& folder : users)
        EXPECT_EQ(read_file(folder / "mine.txt"), "mine") << folder;
    for (const fs::path& gone :
         {downloads / "open-killed", content / ".velmar-factory-incoming-killed",
          downloads / ".content-check-killed"})
        EXPECT_FALSE(fs::exists(fs::symlink_status(gone))) << gone;
    for (const fs::path& kept :
         {downloads / "open-running", content / ".velmar-factory-incoming-running",
          downloads / ".content-check-running", downloads / "replaced-running"})
        EXPECT_EQ(read_file(kept / "Samples/Kick.wav"), "copy") << kept;
    EXPECT_TRUE(fs::is_symlink(downloads / "replaced-killed"));
    EXPECT_EQ(read_file(temp / "elsewhere/keep.wav"), "keep");
    EXPECT_EQ(read_file(temp / "moved-away/Samples/Kick.wav"), "copy");
    // The killed process's journal is spent; the running one's stays, locked.
    EXPECT_EQ(journal_files().size(), 1u);

    running.kill();
    remove_abandoned_work_folders();
    EXPECT_FALSE(fs::exists(downloads / "open-running"));
    EXPECT_TRUE(journal_files().empty());
}

// An ended process's journal, written here as that process would have: its entries are what the
// clean-up goes by.
void write_journal(const fs::path& file, const std::vector<JournalEntry>& entries) {
    std::string text;
    for (const JournalEntry& entry : entries) text += entered_line(entry);
    write_file(file, text);
}

FolderIdentity identity_of_folder(const fs::path& path) {
    auto found = identity_at(AT_FDCWD, path.c_str());
    EXPECT_TRUE(found);
    return found ? found->identity : FolderIdentity{};
}

// Marks a folder so that nothing in it can be removed, as a folder of another user's would be.
bool set_immutable(const fs::path& folder, bool on) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(fd);
    return done;
}

// Device and inode come back at once for a new folder: an entry that outlived its folder must
// not prove a later folder of the user's at that name, even one with the very device and inode.
TEST_F(WorkFolderTest, AnEntryWhoseFolderIsGoneProvesNoLaterFolder) {
    fs::create_directories(downloads);
    fs::create_directories(journals());
    // A real folder of the user's with the recorded device and inode, made after the one entered.
    const fs::path users = downloads / "open-4242-0";
    write_file(users / "mine.txt", "mine");
    FolderIdentity recorded = identity_of_folder(users);
    ASSERT_TRUE(recorded.proves_after_it_is_gone())
        << "this file system keeps no birth time or generation";
    // Made in the same tick as the folder entered, but another inode generation.
    *recorded.generation += 1;
    write_journal(journals() / "4242-0.journal", {JournalEntry{users, recorded, std::nullopt}});

    // As it happens: a work folder left by a killed install, removed by the user by hand, and a
    // folder of the user's made at its name.
    fs::path left;
    {
        OtherProcess killed([&] {
            auto made = WorkFolder::create_in(downloads, "open-", TEST_COUNTER);
            ASSERT_TRUE(made);
            left = made->path();
            write_file(temp / "left-name", made->path().string());
            made->leave();
        });
    }
    left = read_file(temp / "left-name");
    fs::remove(left);
    write_file(left / "mine.txt", "mine too");

    remove_abandoned_work_folders();
    EXPECT_EQ(read_file(users / "mine.txt"), "mine");
    EXPECT_EQ(read_file(left / "mine.txt"), "mine too");
    // Both entries are spent: they prove nothing any more.
    EXPECT_TRUE(journal_files().empty());
}

// The clean-up strikes what it removed and what no longer stands, as it goes, and keeps only the
// entries of folders still there; an entry without a birth time proves nothing and is struck,
// its folder left.
TEST_F(WorkFolderTest, TheCleanUpStrikesWhatItSettledAndKeepsOnlyWhatStillStands) {
    fs::create_directories(downloads);
    fs::create_directories(journals());
    for (const char* name : {"open-9-0", "open-9-1", "open-9-2", "open-9-3"})
        write_file(downloads / name / "Samples/Kick.wav", "copy");
    const auto entry = [&](const char* name) {
        return JournalEntry{downloads / name, identity_of_folder(downloads / name), std::nullopt};
    };
    JournalEntry unproved = entry("open-9-3");
    unproved.identity.generation.reset();
    const JournalEntry stuck = entry("open-9-1");
    write_journal(journals() / "9-0.journal",
                  {entry("open-9-0"), stuck, entry("open-9-2"), unproved});
    // Its process was killed in the middle of a line: the strikes start on lines of their own.
    std::ofstream(journals() / "9-0.journal", std::ios::app) << "- 1 2";
    fs::remove_all(downloads / "open-9-2");
    if (!set_immutable(downloads / "open-9-1/Samples", true))
        GTEST_SKIP() << "folders cannot be made immutable here";

    remove_abandoned_work_folders();
    set_immutable(downloads / "open-9-1/Samples", false);
    EXPECT_FALSE(fs::exists(downloads / "open-9-0"));
    EXPECT_EQ(read_file(downloads / "open-9-1/Samples/Kick.wav"), "copy");
    EXPECT_EQ(read_file(downloads / "open-9-3/Samples/Kick.wav"), "copy");
    EXPECT_EQ(entries_of_the_only_journal(), std::vector<JournalEntry>{stuck});

    remove_abandoned_work_folders();
    EXPECT_FALSE(fs::exists(downloads / "open-9-1"));
    EXPECT_TRUE(fs::exists(downloads / "open-9-3"));
    EXPECT_TRUE(journal_files().empty());
}

// On a file system that keeps no inode generation (tmpfs, overlayfs) an entry proves nothing once
// its process has ended: its folder is left as it is. A folder set aside still goes back into an
// empty place, which deletes nothing, but never what is not a folder, a link say, at its name.
TEST_F(WorkFolderTest, WithoutAGenerationOnlyAFolderSetAsideGoesBackIntoAnEmptyPlace) {
    struct statfs shm {};
    if (::statfs("/dev/shm", &shm) != 0 || shm.f_type != TMPFS_MAGIC)
        GTEST_SKIP() << "no tmpfs at /dev/shm";
    const TempDir memory("/dev/shm");
    const fs::path content = memory / "Content";
    write_file(content / "open-9-0/Samples/Kick.wav", "work");
    write_file(content / ".previous-9-1/Samples/Kick.wav", "set aside");
    write_file(content / ".previous-9-2/Samples/Kick.wav", "set aside, place taken");
    write_file(content / "taken/Samples/Kick.wav", "theirs");
    write_file(memory / "elsewhere/Samples/Kick.wav", "linked to");
    fs::create_directory_symlink(memory / "elsewhere", content / ".previous-9-3");
    // Made at a set-aside name after its folder went, with that folder's inode but born later.
    write_file(content / ".previous-9-4/Samples/Kick.wav", "made later");
    const auto entry = [&](const char* name, const char* restore_to,
                           const fs::path& identified_by = {}) {
        const fs::path at = content / name;
        JournalEntry made{at, identity_of_folder(identified_by.empty() ? at : identified_by),
                          std::nullopt};
        if (restore_to != nullptr) made.restore_to = content / restore_to;
        return made;
    };
    JournalEntry born_earlier = entry(".previous-9-4", "other-library");
    ASSERT_TRUE(born_earlier.identity.birth) << "tmpfs keeps a birth time";
    born_earlier.identity.birth->seconds -= 1;
    const std::vector<JournalEntry> entries = {
        entry("open-9-0", nullptr), entry(".previous-9-1", "library"),
        entry(".previous-9-2", "taken"), entry(".previous-9-3", "linked", memory / "elsewhere"),
        born_earlier};
    ASSERT_FALSE(entries.front().identity.proves_after_it_is_gone());
    fs::create_directories(journals());
    write_journal(journals() / "9-0.journal", entries);

    // The set-aside folder that may be the one recorded and could not go back is kept, and said.
    EXPECT_EQ(remove_abandoned_work_folders(), std::vector<fs::path>{content / ".previous-9-2"});
    EXPECT_EQ(read_file(content / "open-9-0/Samples/Kick.wav"), "work");
    EXPECT_EQ(read_file(content / "library/Samples/Kick.wav"), "set aside");
    EXPECT_FALSE(fs::exists(content / ".previous-9-1"));
    EXPECT_EQ(read_file(content / ".previous-9-2/Samples/Kick.wav"), "set aside, place taken");
    EXPECT_EQ(read_file(content / "taken/Samples/Kick.wav"), "theirs");
    EXPECT_TRUE(fs::is_symlink(content / ".previous-9-3"));
    EXPECT_FALSE(fs::exists(fs::symlink_status(content / "linked")));
    EXPECT_EQ(read_file(memory / "elsewhere/Samples/Kick.wav"), "linked to");
    EXPECT_EQ(read_file(content / ".previous-9-4/Samples/Kick.wav"), "made later");
    EXPECT_FALSE(fs::exists(content / "other-library"));
    // Settled or unprovable, every entry is spent.
    EXPECT_TRUE(journal_files().empty());
}

// A snapshot is kept beside the journal of the process that set its folder aside: one whose
// journal is gone (its process ended before it entered the folder) goes with the next clean-up,
// one of a running process stays.
TEST_F(WorkFolderTest, ASnapshotWithoutItsJournalGoes) {
    fs::create_directories(journals());
    OtherProcess running([&] {
        fs::create_directories(downloads);
        auto made = WorkFolder::create_in(downloads, "open-", TEST_COUNTER);
        ASSERT_TRUE(made);
        made->leave();
    });
    const auto journals_before = journal_files();
    ASSERT_EQ(journals_before.size(), 1u);
    const std::string running_stem = fs::path(journals_before.front()).stem();
    write_file(journals() / (running_stem + ".1-2.snapshot"), snapshot_text(FolderSnapshot{}));
    write_file(journals() / "999999-0.1-2.snapshot", snapshot_text(FolderSnapshot{}));

    EXPECT_TRUE(remove_abandoned_work_folders().empty());
    EXPECT_EQ(journal_files(),
              (std::vector<std::string>{running_stem + ".1-2.snapshot", journals_before.front()}));
}

// Only names of the forms this program makes are its own. With the journal folder linked to a
// folder of the user's, a "diary.journal" listing a folder that stands as recorded, a
// "holiday.snapshot", a file of the user's under a snapshot's name that holds no snapshot, and one
// with a second name, are neither read, written nor removed; a snapshot of its own whose journal
// is gone still goes.
TEST_F(WorkFolderTest, OnlyNamesOfTheFormsItMakesAreItsOwn) {
    const fs::path documents = temp / "Documents";
    fs::create_directories(documents);
    fs::create_directories(journals().parent_path());
    fs::create_directory_symlink(documents, journals());
    const fs::path listed = downloads / "open-7-0";
    write_file(listed / "Samples/Kick.wav", "copy");
    const std::string diary =
        entered_line(JournalEntry{listed, identity_of_folder(listed), std::nullopt});
    ASSERT_TRUE(identity_of_folder(listed).proves_after_it_is_gone());
    write_file(documents / "diary.journal", diary);
    write_file(documents / "holiday.snapshot", "photos");
    write_file(documents / "999998-0.1-2.snapshot", "mine");
    // A copy of the user's that reads as a snapshot, linked in under a snapshot's name.
    write_file(temp / "kept-copy.txt", snapshot_text(FolderSnapshot{}));
    ASSERT_EQ(
        ::link((temp / "kept-copy.txt").c_str(), (documents / "999997-0.1-2.snapshot").c_str()), 0);
    write_file(documents / "999999-0.1-2.snapshot", snapshot_text(FolderSnapshot{}));

    EXPECT_TRUE(remove_abandoned_work_folders().empty());
    EXPECT_EQ(read_file(documents / "diary.journal"), diary);
    EXPECT_EQ(read_file(listed / "Samples/Kick.wav"), "copy");
    EXPECT_EQ(read_file(documents / "holiday.snapshot"), "photos");
    EXPECT_EQ(read_file(documents / "999998-0.1-2.snapshot"), "mine");
    EXPECT_TRUE(fs::exists(documents / "999997-0.1-2.snapshot"));
    EXPECT_FALSE(fs::exists(documents / "999999-0.1-2.snapshot"));
}

// The snapshot of a folder set aside is made as a new file beside the journal. A file of the
// user's linked in at its name is neither written nor removed, and the folder, which nothing then
// proves unchanged, is kept.
TEST_F(WorkFolderTest, ASnapshotNameAlreadyTakenIsNeitherWrittenNorRemoved) {
    const fs::path library = temp / "Content/library";
    write_file(library / "Samples/Kick.wav", "kick");
    auto handle = FolderHandle::open(library);
    ASSERT_TRUE(handle);
    const auto snapshot =
        take_folder_snapshot(*handle, std::chrono::system_clock::now() + std::chrono::hours(1));
    ASSERT_TRUE(snapshot);
    // An opening held meanwhile keeps this process's journal, and so the snapshot's name, fixed.
    const auto journal_folder = WorkJournal::of_this_process().open();
    ASSERT_TRUE(journal_folder);
    const auto journals_now = journal_files();
    ASSERT_EQ(journals_now.size(), 1u);
    const fs::path taken =
        snapshot_file_of(journals() / journals_now.front(), identity_of_folder(library));
    const fs::path users_file = temp / "notes.txt";
    write_file(users_file, "mine");
    ASSERT_EQ(::link(users_file.c_str(), taken.c_str()), 0);

    auto aside = WorkFolder::set_aside(std::move(*handle), library, temp / "Content/.previous-1",
                                       system_file_ops(), snapshot);
    ASSERT_TRUE(aside) << aside.error().description;
    EXPECT_FALSE(aside->remove_if_unchanged());
    WorkJournal::of_this_process().abandon(*journal_folder);
    EXPECT_EQ(read_file(users_file), "mine");
    EXPECT_EQ(read_file(taken), "mine");
    EXPECT_EQ(read_file(temp / "Content/.previous-1/Samples/Kick.wav"), "kick");
    EXPECT_EQ(journal_files(), std::vector<std::string>{taken.filename().string()});
}

// Only regular files are read as journals, and never by waiting: a pipe at a journal's name
// would otherwise hold every install.
TEST_F(WorkFolderTest, APipeAtAJournalNameIsPassedOver) {
    fs::create_directories(journals());
    ASSERT_EQ(::mkfifo((journals() / "1-0.journal").c_str(), 0600), 0);
    fs::create_directory_symlink(temp.path(), journals() / "1-1.journal");
    remove_abandoned_work_folders();
    EXPECT_EQ(journal_files(), (std::vector<std::string>{"1-0.journal", "1-1.journal"}));
}

// A journal has one name and is this user's. A file of the user's under a journal's name (a hard
// link made there, or a file of another user's) is no journal: it holds entries and ends in the
// middle of a line, yet it is neither read nor written, and the folders it names stay.
class NotAJournal : public WorkFolderTest {
  protected:
    void SetUp() override {
        fs::create_directories(journals());
        write_file(folder / "Samples/Kick.wav", "copy");
        text = entered_line(JournalEntry{folder, identity_of_folder(folder), std::nullopt}) +
               "+ half a line";
    }
    void expect_passed_over(const fs::path& file) {
        remove_abandoned_work_folders();
        EXPECT_EQ(read_file(file), text);
        EXPECT_EQ(read_file(folder / "Samples/Kick.wav"), "copy");
        EXPECT_EQ(journal_files(), std::vector<std::string>{"5-0.journal"});
    }

    fs::path folder = downloads / "open-5-0";
    std::string text;
};

TEST_F(NotAJournal, AFileOfTheUsersLinkedInIsLeftAsItIs) {
    const fs::path users_file = temp / "notes.txt";
    write_file(users_file, text);
    ASSERT_EQ(::link(users_file.c_str(), (journals() / "5-0.journal").c_str()), 0);
    expect_passed_over(users_file);
}

TEST_F(NotAJournal, AFileOfAnotherUsersIsLeftAsItIs) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
    const fs::path journal = journals() / "5-0.journal";
    write_file(journal, text);
    ASSERT_EQ(::chown(journal.c_str(), 65534, 65534), 0);
    expect_passed_over(journal);
}

// A journal of any length is read in bounded memory, and what it lists after a gigabyte of junk
// is still settled.
TEST_F(WorkFolderTest, AHugeJournalIsReadInBoundedMemory) {
    fs::create_directories(downloads);
    fs::create_directories(journals());
    write_file(downloads / "open-7-0/Samples/Kick.wav", "copy");
    const fs::path journal = journals() / "7-0.journal";
    {
        const int fd = ::open(journal.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, off_t{1} << 30), 0);  // sparse: a gigabyte of zero bytes
        ::close(fd);
    }
    std::ofstream(journal, std::ios::app)
        << "\n"
        << entered_line(
               {downloads / "open-7-0", identity_of_folder(downloads / "open-7-0"), std::nullopt});
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        struct rusage before {};
        ::getrusage(RUSAGE_SELF, &before);
        remove_abandoned_work_folders();
        struct rusage after {};
        ::getrusage(RUSAGE_SELF, &after);
        const long grown_kib = after.ru_maxrss - before.ru_maxrss;
        (void)!::write(report[1], &grown_kib, sizeof grown_kib);
        ::_exit(0);
    }
    ::close(report[1]);
    long grown_kib = -1;
    EXPECT_EQ(::read(report[0], &grown_kib, sizeof grown_kib),
              static_cast<ssize_t>(sizeof grown_kib));
    ::close(report[0]);
    ::waitpid(child, nullptr, 0);
    EXPECT_GE(grown_kib, 0);
    EXPECT_LT(grown_kib, 64 * 1024);
    EXPECT_FALSE(fs::exists(downloads / "open-7-0"));
    EXPECT_TRUE(journal_files().empty());
}

// The journal is open before the folder is made: no moment passes in which a folder of this
// process stands with no journal that could list it.
TEST_F(WorkFolderTest, TheJournalIsThereBeforeTheFolder) {
    fs::create_directories(downloads);
    fs::create_directories(journals());
    const int watch = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    ASSERT_GE(watch, 0);
    const int on_journals = ::inotify_add_watch(watch, journals().c_str(), IN_CREATE);
    const int on_downloads = ::inotify_add_watch(watch, downloads.c_str(), IN_CREATE);
    ASSERT_GE(on_journals, 0);
    ASSERT_GE(on_downloads, 0);
    {
        auto made = WorkFolder::create_in(downloads, "open-", TEST_COUNTER);
        ASSERT_TRUE(made);
    }
    // Events of one watch come in the order they happened.
    std::vector<int> order;
    alignas(struct inotify_event) char buffer[4096];
    for (ssize_t got; (got = ::read(watch, buffer, sizeof buffer)) > 0;)
        for (char* at = buffer; at < buffer + got;) {
            const auto* event = reinterpret_cast<const struct inotify_event*>(at);
            order.push_back(event->wd);
            at += sizeof(struct inotify_event) + event->len;
        }
    ::close(watch);
    ASSERT_FALSE(order.empty());
    EXPECT_EQ(order.front(), on_journals);
    EXPECT_NE(std::ranges::find(order, on_downloads), order.end());
}

TEST(WorkJournalLines, OnlyCompleteEntriesNotStruckAreOpen) {
    const BirthTime born{1765700000, 123456789};
    const JournalEntry a{"/home/u/Downloads/open-1-0", {1, 10, born, 7}, std::nullopt};
    const JournalEntry b{"/home/u/Down loads/\nopen-1-1", {1, 11, born, 7}, std::nullopt};
    const JournalEntry c{
        "/home/u/Content/.velmar-factory-incoming-1-2", {2, 10, born, 7}, std::nullopt};
    const JournalEntry aside{"/home/u/Content/.velmar-factory-previous-1-3",
                             {2, 11, born, 8},
                             "/home/u/Content/velmar_factory"};
    const JournalEntry unborn{
        "/home/u/Downloads/open-1-4", {1, 12, std::nullopt, std::nullopt}, std::nullopt};
    // The same device and inode, a later folder: born in the same tick, another generation.
    const FolderIdentity reborn{1, 10, born, 9};
    const struct {
        const char* name;
        std::string text;
        std::vector<JournalEntry> open;
    } cases[] = {
        {"entered", entered_line(a) + entered_line(b), {a, b}},
        {"struck", entered_line(a) + entered_line(b) + struck_line(a.identity), {b}},
        {"struck on another device only", entered_line(a) + struck_line({2, 10, born, 7}), {a}},
        {"a later folder of the same inode struck", entered_line(a) + struck_line(reborn), {a}},
        {"set aside, and a folder without a birth time",
         entered_line(aside) + entered_line(unborn),
         {aside, unborn}},
        {"set aside without where it belongs",
         entered_line(aside).substr(0, entered_line(aside).rfind(' ')) + "\n",
         {}},
        {"a line of an earlier journal, without birth time and generation", "+ 1 10 2f61\n", {}},
        {"a birth time that is no time", "+ 1 10 12 - 2f61\n+ 1 10 1.2000000000 - 2f61\n", {}},
        {"a generation that is no number", "+ 1 10 - x 2f61\n+ 1 10 - 4294967296 2f61\n", {}},
        {"a line cut short",
         entered_line(a) + entered_line(c).substr(0, entered_line(c).size() - 1),
         {a}},
        {"a strike cut short", entered_line(a) + "- 1 10", {a}},
        {"a path that is not hexadecimal", "+ 1 10 - - 2f7x\n" + entered_line(c), {c}},
        {"a relative path", "+ 1 10 - - 61\n", {}},
        {"an unknown mark", "* 1 10 - - 2f61\n", {}},
        {"no numbers", "+ x 10 - - 2f61\n+ 1  - - 2f61\n", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(open_entries(c.text), c.open) << c.name;
        // Read in pieces of every size, as a journal is read from its file.
        for (std::size_t piece = 1; piece <= 7; ++piece) {
            JournalReader reader;
            for (std::size_t at = 0; at < c.text.size(); at += piece)
                reader.feed(std::string_view(c.text).substr(at, piece));
            EXPECT_EQ(reader.open_entries(), c.open) << c.name << ", pieces of " << piece;
        }
    }
}

// However long a journal grew, or whatever was written in it, it is read in bounded memory: a
// line too long to be ours is skipped, and only so many entries are kept.
TEST(WorkJournalLines, AreReadInBoundedMemory) {
    const JournalEntry a{"/d/open-1-0", {1, 10, BirthTime{1, 2}, 3}, std::nullopt};
    JournalReader reader;
    const std::string junk(1 << 20, 'x');
    for (int i = 0; i < 64; ++i) reader.feed(junk);
    reader.feed("\n" + entered_line(a));
    EXPECT_EQ(reader.open_entries(), std::vector<JournalEntry>{a});

    JournalReader crowded;
    for (std::uint64_t inode = 0; inode <= MAX_OPEN_JOURNAL_ENTRIES; ++inode)
        crowded.feed(entered_line({"/d/open-1-0", {1, inode, BirthTime{1, 2}, 3}, std::nullopt}));
    EXPECT_TRUE(crowded.overflowed());
    EXPECT_EQ(crowded.open_entries().size(), MAX_OPEN_JOURNAL_ENTRIES);
}

}  // namespace
}  // namespace hub::platform
