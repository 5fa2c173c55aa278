// Work folders are removed by proof, never by name: each is entered in its process's journal
// before it is filled, and a clean-up removes only folders that a journal of an ended process
// still lists and that still are the very folder entered.

#include "platform/files/work_folder.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "platform/files/work_journal.hpp"
#include "support/scoped_environment.hpp"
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
class OtherProcess {
  public:
    explicit OtherProcess(const std::function<void()>& work) {
        int ready[2];
        EXPECT_EQ(::pipe(ready), 0);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            work();
            const char byte = 1;
            (void)!::write(ready[1], &byte, 1);
            for (;;) ::pause();
        }
        ::close(ready[1]);
        char byte = 0;
        EXPECT_EQ(::read(ready[0], &byte, 1), 1);
        ::close(ready[0]);
    }
    ~OtherProcess() { kill(); }
    void kill() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

  private:
    pid_t pid_ = -1;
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
                  (std::vector<JournalEntry>{JournalEntry{made->path(), *identity}}));
        write_file(made->path() / "Tone.vst3/Contents/module", "module");
    }
    EXPECT_TRUE(names_in(downloads).empty());
    // A journal that lists nothing any more goes too.
    EXPECT_TRUE(journal_files().empty());
}

// A folder that is no longer the one made is not the program's to remove, not even on its way.
TEST_F(WorkFolderTest, WhatStandsInItsPlaceIsLeftAlone) {
    fs::create_directories(downloads);
    write_file(temp / "elsewhere/keep.wav", "keep");
    {
        auto made = WorkFolder::create_in(downloads, "open-", TEST_COUNTER);
        ASSERT_TRUE(made);
        fs::rename(made->path(), temp / "moved-away");
        fs::create_directory_symlink(temp / "elsewhere", made->path());
    }
    EXPECT_EQ(read_file(temp / "elsewhere/keep.wav"), "keep");
    EXPECT_EQ(names_in(downloads).size(), 1u);
    EXPECT_TRUE(journal_files().empty());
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

TEST(WorkJournalLines, OnlyCompleteEntriesNotStruckAreOpen) {
    const JournalEntry a{"/home/u/Downloads/open-1-0", {1, 10}};
    const JournalEntry b{"/home/u/Down loads/\nopen-1-1", {1, 11}};
    const JournalEntry c{"/home/u/Content/.velmar-factory-incoming-1-2", {2, 10}};
    const struct {
        const char* name;
        std::string text;
        std::vector<JournalEntry> open;
    } cases[] = {
        {"entered", entered_line(a) + entered_line(b), {a, b}},
        {"struck", entered_line(a) + entered_line(b) + struck_line(a.identity), {b}},
        {"struck on another device only", entered_line(a) + struck_line({2, 10}), {a}},
        {"a line cut short",
         entered_line(a) + entered_line(c).substr(0, entered_line(c).size() - 1),
         {a}},
        {"a strike cut short", entered_line(a) + "- 1 1", {a}},
        {"a path that is not hexadecimal", "+ 1 10 2f7x\n" + entered_line(c), {c}},
        {"a relative path", "+ 1 10 61\n", {}},
        {"an unknown mark", "* 1 10 2f61\n", {}},
        {"no numbers", "+ x 10 2f61\n+ 1  2f61\n", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(open_entries(c.text), c.open) << c.name;
}

}  // namespace
}  // namespace hub::platform
