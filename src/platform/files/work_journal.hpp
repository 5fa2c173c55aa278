#pragma once
// The work-folder journal. Every process of this program that makes work folders keeps a journal
// file of its own in the program's local data folder ("work-folders/{pid}-{n}.journal"), locked
// for as long as the process lives. Each work folder is entered there, with its path, device and
// inode, before anything is put in it, and struck when it is removed. A journal whose lock can be
// taken belongs to a process that has ended (the system drops a process's locks however it ends):
// the folders it still lists are what that process left behind, and nothing else is.

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/folder_handle.hpp"

namespace hub::platform {

struct JournalEntry {
    std::filesystem::path path;
    FolderIdentity identity;
    bool operator==(const JournalEntry&) const = default;
};

// The folder of the journals: "work-folders" in the program's local data folder; none when the
// desktop names no such folder.
std::optional<std::filesystem::path> work_journal_folder();

// A journal's lines: "+ {device} {inode} {path as hexadecimal bytes}" enters a folder, "- {device}
// {inode}" strikes every entry of that folder.
std::string entered_line(const JournalEntry& entry);
std::string struck_line(FolderIdentity identity);
// The entries a journal's text still lists: entered and not struck, in order. A line that does
// not read (a process killed in the middle of writing it) proves nothing and is skipped.
std::vector<JournalEntry> open_entries(std::string_view text);

// This process's journals. The journal folder is looked up at each entry, so that a change of
// the data folder (a test's own) starts a journal there.
class WorkJournal {
  public:
    static WorkJournal& of_this_process();

    // Enters a folder; returns the journal folder it went to, or none when it could not be
    // entered (no data folder, a full disk): such a folder is only ever removed by this process.
    std::optional<std::filesystem::path> enter(const JournalEntry& entry);
    // Strikes the folder `identity` from the journal in `journal_folder`. A journal that lists
    // nothing any more is removed.
    void strike(const std::filesystem::path& journal_folder, FolderIdentity identity);

  private:
    struct OpenJournal {
        std::filesystem::path file;
        Descriptor fd;
        std::map<FolderIdentity, int> entered;
    };
    WorkJournal() = default;
    void close_if_empty(std::map<std::filesystem::path, OpenJournal>::iterator journal);

    std::mutex mutex_;
    std::map<std::filesystem::path, OpenJournal> journals_;
};

// Removes what ended processes of this program left: every folder their journals still list that
// stands at its recorded path as the very folder recorded, never following a link. A journal whose
// folders are all gone is removed with them. Journals of running processes are not read.
void remove_abandoned_work_folders();

}  // namespace hub::platform
