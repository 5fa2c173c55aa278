#include "platform/files/work_folder.hpp"

#include <string>
#include <system_error>

#include "base/try.hpp"
#include "platform/files/own_folder_removal.hpp"
#include "platform/files/work_journal.hpp"
#include "platform/process/work_names.hpp"

namespace hub::platform {

namespace fs = std::filesystem;

namespace {

fs::path absolute_or_as_is(const fs::path& path) {
    std::error_code error;
    fs::path absolute = fs::absolute(path, error);
    return error ? path : absolute;
}

// The journal folder once `entry` is entered there; none (the opening abandoned) when it could
// not be.
std::optional<fs::path> entered(std::optional<fs::path> journal, const JournalEntry& entry) {
    if (journal && !WorkJournal::of_this_process().enter(*journal, entry)) return std::nullopt;
    return journal;
}

}  // namespace

FileResult<WorkFolder> WorkFolder::made(fs::path absolute,
                                        const std::function<FileResult<FolderHandle>()>& make,
                                        const std::function<void()>& unmake) {
    // The journal is open before the folder exists, so that no folder of ours is ever without
    // one for longer than it takes to write its line.
    auto journal = WorkJournal::of_this_process().open();
    const auto fail = [&](const FileError& error) -> FileResult<WorkFolder> {
        if (journal) WorkJournal::of_this_process().abandon(*journal);
        return std::unexpected(error);
    };
    auto handle = make();
    if (!handle) return fail(handle.error());
    const auto identity = handle->identity();
    if (!identity) {
        unmake();
        return fail(identity.error());
    }
    journal = entered(std::move(journal), JournalEntry{absolute, *identity, std::nullopt});
    return WorkFolder(std::move(absolute), std::move(*handle), *identity, std::move(journal));
}

FileResult<WorkFolder> WorkFolder::create(const fs::path& path, FileOps& ops) {
    const fs::path absolute = absolute_or_as_is(path);
    return made(
        absolute, [&] { return ops.create_new_folder(absolute); },
        [&] { (void)remove_empty_folder(absolute); });
}

FileResult<WorkFolder> WorkFolder::create_inside(const WorkFolder& parent, std::string_view name) {
    // A handle of its own on the parent: the new folder is moved out or removed through it.
    FolderHandle holder = HUB_TRY(parent.handle_.open_folder("."));
    auto folder = made(
        parent.path_ / name, [&] { return holder.create_new_folder(name); },
        [&] { (void)holder.remove_empty_folder(name); });
    if (folder) folder->parent_.emplace(std::move(holder));
    return folder;
}

FileResult<WorkFolder> WorkFolder::create_in(const fs::path& parent, std::string_view prefix,
                                             std::atomic<std::uint64_t>& counter, FileOps& ops) {
    for (int attempt = 1;; ++attempt) {
        auto made = create(parent / process_work_name(prefix, counter), ops);
        if (made || attempt == WORK_NAME_ATTEMPTS || !made.error().already_exists) return made;
    }
}

FileResult<WorkFolder> WorkFolder::set_aside(FolderHandle folder, const fs::path& from,
                                             const fs::path& to, FileOps& ops,
                                             std::optional<FolderSnapshot> snapshot) {
    fs::path origin = absolute_or_as_is(from);
    fs::path aside = absolute_or_as_is(to);
    const FolderIdentity identity = HUB_TRY(folder.identity());
    auto journal = WorkJournal::of_this_process().open();
    // Without it the clean-up can show nothing unchanged, and keeps the folder. A snapshot that
    // could not be written as a new file (its name taken) is given up here too: the folder is
    // kept, and nothing at that name is touched.
    if (journal && snapshot &&
        !WorkJournal::of_this_process().attach(*journal, identity, snapshot_text(*snapshot)))
        snapshot.reset();
    journal = entered(std::move(journal), JournalEntry{aside, identity, origin});
    WorkFolder set(std::move(aside), std::move(folder), identity, std::move(journal),
                   std::move(origin));
    set.snapshot_ = std::move(snapshot);
    if (auto moved = ops.move(*set.restore_to_, set.path_); !moved) {
        set.keep();
        return std::unexpected(moved.error());
    }
    return set;
}

WorkFolder::WorkFolder(WorkFolder&& other) noexcept
    : path_(std::move(other.path_)),
      handle_(std::move(other.handle_)),
      identity_(other.identity_),
      journal_(std::move(other.journal_)),
      restore_to_(std::move(other.restore_to_)),
      parent_(std::move(other.parent_)),
      snapshot_(std::move(other.snapshot_)),
      owned_(other.owned_) {
    other.owned_ = false;
}

WorkFolder::~WorkFolder() {
    if (!owned_) return;
    bool struck = false;
    const auto strike_now = [&] {
        strike();
        struck = true;
    };
    const auto removed =
        parent_ ? remove_own_folder(*parent_, path_.filename().native(), identity_, strike_now)
                : remove_own_folder(path_, identity_, strike_now);
    // A folder that cannot be removed keeps its entry: the clean-up tries again once this
    // process has ended.
    if (removed && !struck) strike();
}

void WorkFolder::strike() const {
    if (journal_) WorkJournal::of_this_process().strike(*journal_, identity_);
}

FileResult<void> WorkFolder::move_to(const fs::path& to) {
    fs::path absolute = absolute_or_as_is(to);
    journal_ = entered(journal_ ? WorkJournal::of_this_process().open() : std::nullopt,
                       JournalEntry{absolute, identity_, restore_to_});
    if (parent_)
        HUB_TRY(parent_->move_out(path_.filename().native(), absolute));
    else
        HUB_TRY(move_no_replace(path_, absolute));
    parent_.reset();
    path_ = std::move(absolute);
    return {};
}

FileResult<void> WorkFolder::move_to(const WorkName& name) {
    for (int attempt = 1;; ++attempt) {
        auto moved = move_to(name.folder / process_work_name(name.prefix, *name.counter));
        if (moved || attempt == WORK_NAME_ATTEMPTS || !moved.error().already_exists) return moved;
    }
}

FileResult<void> WorkFolder::put_back(FileOps& ops) {
    if (!restore_to_) return std::unexpected(FileError{"the folder was not set aside", false});
    HUB_TRY(ops.move(path_, *restore_to_));
    path_ = *restore_to_;
    keep();
    return {};
}

bool WorkFolder::remove_if_unchanged() {
    if (!owned_) return false;
    owned_ = false;
    bool struck = false;
    // Moved elsewhere meanwhile, it is someone else's to keep.
    const bool removed = snapshot_ && handle_.is_at(path_) &&
                         remove_folder_as_snapshot(handle_, path_, identity_, *snapshot_, [&] {
                             strike();
                             struck = true;
                         });
    if (!struck) strike();
    return removed;
}

void WorkFolder::keep() {
    if (!owned_) return;
    strike();
    owned_ = false;
}

}  // namespace hub::platform
