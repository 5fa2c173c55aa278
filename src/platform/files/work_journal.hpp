#pragma once
// The work-folder journal. Every process of this program that makes work folders keeps a journal
// file of its own in the program's local data folder ("work-folders/{pid}-{n}.journal"), locked
// for as long as the process lives. The journal is open and locked before a work folder is made;
// each folder is entered there, with its path and identity, before anything is put in it, and
// struck as it is removed. A journal whose lock can be taken belongs to a process that has ended
// (the system drops a process's locks however it ends): the folders it still lists are what that
// process left behind, and nothing else is.

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

#include "platform/files/descriptor.hpp"
#include "platform/files/journal_lines.hpp"

namespace hub::platform {

// The folder of the journals: "work-folders" in the program's local data folder; none when the
// desktop names no such folder.
std::optional<std::filesystem::path> work_journal_folder();

// This process's journals. The journal folder is looked up at each opening, so that a change of
// the data folder (a test's own) starts a journal there.
class WorkJournal {
  public:
    static WorkJournal& of_this_process();

    // Opens this process's journal in the journal folder in effect, making and locking it where
    // needed, for one entry to come: returns the journal folder, or none when no journal can be
    // kept (no data folder, a full disk): a folder made then is only ever removed by this process.
    // Each opening ends with `enter` or `abandon`; the journal stays while one is pending.
    std::optional<std::filesystem::path> open();
    // Enters a folder in the journal opened for it; false when the line could not be written.
    bool enter(const std::filesystem::path& journal_folder, const JournalEntry& entry);
    // Writes what the folder `identity` holds (snapshot_text) beside the journal, as a new file,
    // before the folder is entered, for the clean-up to judge it by; false when it could not be
    // written (its name already taken, a full disk). The file goes when the entry is struck.
    bool attach(const std::filesystem::path& journal_folder, const FolderIdentity& identity,
                std::string_view text);
    // Ends an opening that entered nothing.
    void abandon(const std::filesystem::path& journal_folder);
    // Strikes the folder `identity`. A strike that cannot be written keeps the journal, with the
    // entry, while this process lives; a journal that lists nothing any more is removed.
    void strike(const std::filesystem::path& journal_folder, const FolderIdentity& identity);

  private:
    struct OpenJournal {
        std::filesystem::path file;
        Descriptor fd;
        std::map<FolderIdentity, int> entered;
        // The folders whose snapshot this process wrote beside the journal.
        std::set<FolderIdentity> attached;
        int pending = 0;
    };
    WorkJournal() = default;
    void close_if_empty(std::map<std::filesystem::path, OpenJournal>::iterator journal);

    std::mutex mutex_;
    std::map<std::filesystem::path, OpenJournal> journals_;
};

// Settles what ended processes of this program left, from their journals: a folder still standing
// at its recorded path as the very folder recorded is removed, never following a link. A folder
// set aside goes back where it belongs when nothing stands there; when something does, it is
// removed only while it holds exactly what it held when it was set aside (its snapshot),
// unchanged, and is otherwise kept for good. Each entry settled is struck; one whose folder is
// gone or cannot be proved any more is struck too, its folder left as it is. A journal that lists
// nothing any more is removed. Journals of running processes are not read, and only regular files
// are. Returns the folders set aside that were kept, for the caller to say where they are.
std::vector<std::filesystem::path> remove_abandoned_work_folders();

}  // namespace hub::platform
