/*
 * Wraps a WorkFolder that has been set aside so that it is settled once: by commit, by an explicit
 * put_back, or otherwise by the destructor's put_back. A failed put_back calls leave(). The
 * WorkFolder's own destructor then neither removes the folder nor strikes its journal entry.
 */
#include "platform/files/set_aside_folder.hpp"

#include <utility>

#include "base/try.hpp"

namespace hub::platform {

FileResult<SetAsideFolder> SetAsideFolder::create(FolderHandle folder,
                                                  const std::filesystem::path& from,
                                                  const std::filesystem::path& to, FileOps& ops,
                                                  std::optional<FolderSnapshot> snapshot) {
    WorkFolder set =
        HUB_TRY(WorkFolder::set_aside(std::move(folder), from, to, ops, std::move(snapshot)));
    return SetAsideFolder(std::move(set), ops);
}

SetAsideFolder::SetAsideFolder(SetAsideFolder&& other) noexcept
    : folder_(std::move(other.folder_)), ops_(other.ops_), settled_(other.settled_) {
    // The moved-from object's destructor then does nothing.
    other.settled_ = true;
}

SetAsideFolder::~SetAsideFolder() {
    if (settled_ || !folder_) return;
    // Reached while an exception unwinds too: nothing may escape from here.
    try {
        (void)put_back();
    } catch (...) {
        folder_->leave();
    }
}

FileResult<void> SetAsideFolder::put_back() {
    // This is set first, so the destructor never tries again, even when this attempt fails.
    settled_ = true;
    auto restored = folder_->put_back(*ops_);
    if (!restored) folder_->leave();
    return restored;
}

WorkFolder& SetAsideFolder::commit() {
    settled_ = true;
    return *folder_;
}

}  // namespace hub::platform
