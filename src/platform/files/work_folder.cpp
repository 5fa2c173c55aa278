#include "platform/files/work_folder.hpp"

#include <string>
#include <system_error>

#include "base/try.hpp"
#include "platform/files/file_ops.hpp"
#include "platform/files/own_folder_removal.hpp"
#include "platform/files/work_journal.hpp"
#include "platform/process/work_names.hpp"

namespace hub::platform {

namespace fs = std::filesystem;

FileResult<WorkFolder> WorkFolder::create(const fs::path& path) {
    std::error_code error;
    fs::path absolute = fs::absolute(path, error);
    if (error) absolute = path;
    FolderHandle handle = HUB_TRY(FolderHandle::create_new(absolute));
    const FolderIdentity identity = HUB_TRY(handle.identity());
    auto journal = WorkJournal::of_this_process().enter(JournalEntry{absolute, identity});
    return WorkFolder(std::move(absolute), std::move(handle), identity, std::move(journal));
}

FileResult<WorkFolder> WorkFolder::create_in(const fs::path& parent, std::string_view prefix,
                                             std::atomic<std::uint64_t>& counter) {
    for (int attempt = 1;; ++attempt) {
        auto made = create(parent / process_work_name(prefix, counter));
        if (made || attempt == WORK_NAME_ATTEMPTS || !made.error().already_exists) return made;
    }
}

WorkFolder::WorkFolder(WorkFolder&& other) noexcept
    : path_(std::move(other.path_)),
      handle_(std::move(other.handle_)),
      identity_(other.identity_),
      journal_(std::move(other.journal_)),
      owned_(other.owned_) {
    other.owned_ = false;
}

WorkFolder::~WorkFolder() {
    if (!owned_) return;
    // A folder that cannot be removed keeps its entry: the clean-up tries again once this
    // process has ended.
    if (!remove_own_folder(path_, identity_)) return;
    if (journal_) WorkJournal::of_this_process().strike(*journal_, identity_);
}

FileResult<void> WorkFolder::move_to(const fs::path& to) {
    std::error_code error;
    fs::path absolute = fs::absolute(to, error);
    if (error) absolute = to;
    if (journal_) (void)WorkJournal::of_this_process().enter(JournalEntry{absolute, identity_});
    HUB_TRY(move_no_replace(path_, absolute));
    path_ = std::move(absolute);
    return {};
}

}  // namespace hub::platform
