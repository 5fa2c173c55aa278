// The clean-up after ended processes of this program, from their work-folder journals.

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <string>
#include <system_error>
#include <vector>

#include "platform/files/folder_snapshot.hpp"
#include "platform/files/journal_file.hpp"
#include "platform/files/own_folder_removal.hpp"
#include "platform/files/work_journal.hpp"

namespace hub::platform {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t READ_BYTES = 64 * 1024;

// Whether what stands at a name may be the folder recorded: a folder, never a link, and the very
// one where its identity proves it; else one of the recorded device, inode and, where recorded,
// birth time (tmpfs and overlayfs keep one but no generation, and hand a freed inode on).
bool may_be_recorded(const FileResult<EntryIdentity>& there, const FolderIdentity& recorded) {
    if (!there || !there->is_folder) return false;
    if (recorded.proves_after_it_is_gone()) return there->identity == recorded;
    return there->identity.device == recorded.device && there->identity.inode == recorded.inode &&
           (!recorded.birth || there->identity.birth == recorded.birth);
}

// Puts a folder set aside back where it belongs when it still stands at its name and nothing
// stands there; true when it went back. A rename into an empty place deletes nothing, so a file
// system that keeps no birth time or generation does not stop it.
bool put_back(const JournalEntry& entry) {
    if (!may_be_recorded(identity_at(AT_FDCWD, entry.path.c_str()), entry.identity)) return false;
    if (::renameat2(AT_FDCWD, entry.path.c_str(), AT_FDCWD, entry.restore_to->c_str(),
                    RENAME_NOREPLACE) != 0)
        return false;
    // Something else may have been put at the recorded path between the look and the rename.
    if (may_be_recorded(identity_at(AT_FDCWD, entry.restore_to->c_str()), entry.identity))
        return true;
    (void)::renameat2(AT_FDCWD, entry.restore_to->c_str(), AT_FDCWD, entry.path.c_str(),
                      RENAME_NOREPLACE);
    return false;
}

// Settles the entry of a folder set aside that could not go back: removes it when it stands as
// recorded, its place is taken and it holds exactly what its snapshot lists, unchanged. Otherwise
// a folder that may be it is kept (struck, so that nothing removes it later) and named in `kept`;
// anything else at its name is not its to touch.
template <typename Strike>
void settle_set_aside(const JournalEntry& entry, const fs::path& snapshot_file,
                      const Strike& strike, std::vector<fs::path>& kept) {
    if (!may_be_recorded(identity_at(AT_FDCWD, entry.path.c_str()), entry.identity))
        return strike();
    bool struck = false;
    const bool place_taken = identity_at(AT_FDCWD, entry.restore_to->c_str()).has_value();
    if (place_taken && entry.identity.proves_after_it_is_gone()) {
        const auto folder = FolderHandle::open(entry.path);
        if (folder && folder->identity() == entry.identity) {
            const auto snapshot = read_snapshot_file(snapshot_file);
            const bool removed =
                snapshot &&
                remove_folder_as_snapshot(*folder, entry.path, entry.identity, *snapshot, [&] {
                    strike();
                    struck = true;
                });
            if (removed) return;
        }
    }
    if (!struck) strike();
    kept.push_back(entry.path);
}

// Settles one entry; false when its folder is still there and still recorded (its removal
// failed). `strike` writes the entry's strike.
template <typename Strike>
bool settle(const JournalEntry& entry, const fs::path& journal, const Strike& strike,
            std::vector<fs::path>& kept) {
    if (entry.restore_to) {
        if (put_back(entry)) return strike(), true;
        settle_set_aside(entry, snapshot_file_of(journal, entry.identity), strike, kept);
        return true;
    }
    // A folder made at a freed folder's name may share its device and inode: without a birth
    // time and a generation nothing proves that what stands there is the folder recorded.
    if (!entry.identity.proves_after_it_is_gone()) return strike(), true;
    bool struck = false;
    const auto removed = remove_own_folder(entry.path, entry.identity, [&] {
        strike();
        struck = true;
    });
    if (!removed) return false;
    if (!struck) strike();
    return true;
}

// Takes over the journal at `path` when its process has ended and settles what it lists; once
// it lists nothing, removes it.
void clean_up_after(const fs::path& path, std::vector<fs::path>& kept) {
    // Never blocking (a pipe at the name) and never following a link.
    Descriptor fd(
        ::open(path.c_str(), O_RDWR | O_APPEND | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0) return;
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) return;
    // A journal has one name and is this user's: a second name makes it somebody's file linked
    // in, which is neither read nor written.
    if (info.st_nlink != 1 || info.st_uid != ::geteuid()) return;
    // A running process holds the lock of its own journal.
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) return;
    if (!is_still_at(fd.get(), path)) return;

    JournalReader reader;
    std::array<char, READ_BYTES> buffer{};
    for (;;) {
        const ssize_t got = ::read(fd.get(), buffer.data(), buffer.size());
        if (got == 0) break;
        if (got < 0) {
            if (errno == EINTR) continue;
            return;
        }
        reader.feed(std::string_view(buffer.data(), static_cast<std::size_t>(got)));
    }

    bool all_settled = !reader.overflowed();
    bool strikes_written = !reader.ends_mid_line() || write_all(fd.get(), "\n");
    for (const JournalEntry& entry : reader.open_entries()) {
        const auto strike = [&] {
            const bool written = write_all(fd.get(), struck_line(entry.identity)).has_value();
            if (written && entry.restore_to)
                remove_snapshot_file(snapshot_file_of(path, entry.identity));
            strikes_written = written && strikes_written;
        };
        if (!settle(entry, path, strike, kept)) all_settled = false;
    }
    if (all_settled && strikes_written && is_still_at(fd.get(), path)) ::unlink(path.c_str());
}

// A snapshot whose journal is gone was written by a process that ended before it entered the
// folder: nothing refers to it.
void remove_orphan_snapshots(const fs::path& folder) {
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().native();
        const std::string tag(journal_tag_of_snapshot_name(name));
        if (tag.empty()) continue;
        std::error_code missing;
        if (!fs::exists(
                fs::symlink_status(folder / (tag + std::string(JOURNAL_SUFFIX)), missing)) &&
            !fs::exists(
                fs::symlink_status(folder / (tag + std::string(NEW_JOURNAL_SUFFIX)), missing)))
            remove_snapshot_file(it->path());
    }
}

}  // namespace

std::vector<fs::path> remove_abandoned_work_folders() {
    std::vector<fs::path> kept;
    const auto folder = work_journal_folder();
    if (!folder) return kept;
    std::error_code error;
    for (fs::directory_iterator it(*folder, error), end; !error && it != end; it.increment(error)) {
        if (is_journal_name(it->path().filename().native())) clean_up_after(it->path(), kept);
    }
    remove_orphan_snapshots(*folder);
    return kept;
}

}  // namespace hub::platform
