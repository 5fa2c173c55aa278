#pragma once
// A folder moved aside while something else takes its place: it goes back where it came from
// however the work ends (an error, an exception), unless `commit()` says that its replacement went
// in. One that cannot go back (something stands there) stays at its name and in the journal, for
// the clean-up once this process has ended.

#include <filesystem>
#include <optional>

#include "platform/files/file_ops.hpp"
#include "platform/files/work_folder.hpp"

namespace hub::platform {

class SetAsideFolder {
  public:
    // Moves the folder `from`, open as `folder`, aside to the new name `to` with what it held
    // when it was judged (WorkFolder::set_aside).
    [[nodiscard]] static FileResult<SetAsideFolder> create(FolderHandle folder,
                                                           const std::filesystem::path& from,
                                                           const std::filesystem::path& to,
                                                           FileOps& ops,
                                                           std::optional<FolderSnapshot> snapshot);

    SetAsideFolder(SetAsideFolder&& other) noexcept;
    SetAsideFolder& operator=(SetAsideFolder&&) = delete;
    SetAsideFolder(const SetAsideFolder&) = delete;
    SetAsideFolder& operator=(const SetAsideFolder&) = delete;
    // Not committed: puts the folder back; failing that, leaves it at its name, in the journal.
    ~SetAsideFolder();

    // Puts the folder back now, to tell why it could not be; it is left at its name, in the
    // journal, when it could not.
    [[nodiscard]] FileResult<void> put_back();
    // Its replacement went in: the folder stays aside, for the caller to remove or keep.
    WorkFolder& commit();

    const FolderHandle& handle() const { return folder_->handle(); }

  private:
    SetAsideFolder(WorkFolder folder, FileOps& ops) : folder_(std::move(folder)), ops_(&ops) {}

    std::optional<WorkFolder> folder_;
    FileOps* ops_;
    bool settled_ = false;
};

}  // namespace hub::platform
