/*
 * Keeps one journal file of this process per journal folder, created when first needed and held
 * open and exclusively locked while it lists anything or awaits an entry. open reserves a use
 * (pending), and enter or abandon must follow it once. enter appends a line for a folder, and
 * strike appends that folder's removal. When no entry and no reservation remain, the file is
 * unlinked and forgotten. Every method takes the mutex, so threads share the single instance from
 * of_this_process.
 */
#include "platform/files/work_journal.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <string>
#include <system_error>

#include "base/app_identifier.hpp"
#include "platform/environment/known_folders.hpp"
#include "platform/files/journal_file.hpp"
#include "platform/process/work_names.hpp"

namespace hub::platform {

namespace fs = std::filesystem;

namespace {

constexpr int JOURNAL_ATTEMPTS = 4;

std::atomic<std::uint64_t> JOURNAL_COUNTER{0};

// A new journal of this process in `folder`, locked before it takes its journal name, so that
// no other process ever sees it unlocked while this one lives.
std::optional<std::pair<fs::path, Descriptor>> create_journal(const fs::path& folder) {
    for (int attempt = 0; attempt < JOURNAL_ATTEMPTS; ++attempt) {
        const std::string tag = process_work_tag(JOURNAL_COUNTER);
        const fs::path made = folder / (tag + std::string(NEW_JOURNAL_SUFFIX));
        const fs::path named = folder / (tag + std::string(JOURNAL_SUFFIX));
        Descriptor fd(::open(
            made.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (fd.get() < 0) {
            // A taken name moves on to the next tag; any other error gives up at once.
            if (errno == EEXIST) continue;
            return std::nullopt;
        }
        // Another process's clean-up may have taken the lock and removed the file meanwhile.
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0 || !is_still_at(fd.get(), made)) continue;
        // RENAME_NOREPLACE never takes over an existing journal. On failure the unpublished file
        // is removed and another tag is tried.
        if (::renameat2(AT_FDCWD, made.c_str(), AT_FDCWD, named.c_str(), RENAME_NOREPLACE) != 0) {
            ::unlink(made.c_str());
            continue;
        }
        return std::pair{named, std::move(fd)};
    }
    return std::nullopt;
}

}  // namespace

std::optional<fs::path> work_journal_folder() {
    auto data = user_data_folder();
    if (!data) return std::nullopt;
    // This is none when the user data folder is unknown.
    return *data / APP_IDENTIFIER / "work-folders";
}

WorkJournal& WorkJournal::of_this_process() {
    static WorkJournal journal;
    return journal;
}

std::optional<fs::path> WorkJournal::open() {
    const auto folder = work_journal_folder();
    if (!folder) return std::nullopt;
    const std::lock_guard lock(mutex_);
    auto journal = journals_.find(*folder);
    if (journal == journals_.end()) {
        std::error_code error;
        fs::create_directories(*folder, error);
        if (error) return std::nullopt;
        auto made = create_journal(*folder);
        if (!made) return std::nullopt;
        journal =
            journals_
                .emplace(*folder,
                         OpenJournal{std::move(made->first), std::move(made->second), {}, {}, 0})
                .first;
    }
    // The count goes up even for an existing journal. close_if_empty then keeps the journal until
    // the matching enter or abandon, even while it has no entries.
    ++journal->second.pending;
    return *folder;
}

bool WorkJournal::enter(const fs::path& journal_folder, const JournalEntry& entry) {
    const std::lock_guard lock(mutex_);
    const auto journal = journals_.find(journal_folder);
    if (journal == journals_.end()) return false;
    // The count goes down before the write, so a failed write still balances the open.
    --journal->second.pending;
    if (!write_all(journal->second.fd.get(), entered_line(entry))) {
        close_if_empty(journal);
        return false;
    }
    // A count is kept per identity; strike erases the identity whatever its count.
    ++journal->second.entered[entry.identity];
    return true;
}

bool WorkJournal::attach(const fs::path& journal_folder, const FolderIdentity& identity,
                         std::string_view text) {
    const std::lock_guard lock(mutex_);
    const auto journal = journals_.find(journal_folder);
    if (journal == journals_.end()) return false;
    const fs::path file = snapshot_file_of(journal->second.file, identity);
    // Made new, as the journal is: whatever already has the name (a file of the user's linked in)
    // is neither written nor, later, removed.
    Descriptor fd(::open(file.c_str(),
                         O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600));
    if (fd.get() < 0) return false;
    if (!write_all(fd.get(), text) || !fd.close()) {
        ::unlink(file.c_str());
        return false;
    }
    // This is recorded so that strike removes this snapshot file, and only files this process
    // made.
    journal->second.attached.insert(identity);
    return true;
}

void WorkJournal::abandon(const fs::path& journal_folder) {
    const std::lock_guard lock(mutex_);
    const auto journal = journals_.find(journal_folder);
    if (journal == journals_.end()) return;
    --journal->second.pending;
    close_if_empty(journal);
}

void WorkJournal::strike(const fs::path& journal_folder, const FolderIdentity& identity) {
    const std::lock_guard lock(mutex_);
    const auto journal = journals_.find(journal_folder);
    if (journal == journals_.end()) return;
    // A failed write returns early, keeping the entry and snapshot so that the folder stays listed
    // for the clean-up.
    if (!write_all(journal->second.fd.get(), struck_line(identity))) return;
    if (journal->second.attached.erase(identity) > 0)
        ::unlink(snapshot_file_of(journal->second.file, identity).c_str());
    journal->second.entered.erase(identity);
    close_if_empty(journal);
}

void WorkJournal::close_if_empty(std::map<fs::path, OpenJournal>::iterator journal) {
    if (!journal->second.entered.empty() || journal->second.pending > 0) return;
    // The name is unlinked only while it still refers to this descriptor's file, so a file another
    // process has put there survives. Erasing drops the map's descriptor.
    if (is_still_at(journal->second.fd.get(), journal->second.file))
        ::unlink(journal->second.file.c_str());
    journals_.erase(journal);
}

}  // namespace hub::platform
