#pragma once
// A work folder: made new beside what it works on, entered in this process's work-folder journal
// before anything is put in it, and removed with everything in it when it is dropped, however the
// work done in it ends. Were the process to end first, the next install removes it from the
// journal's entry (remove_abandoned_work_folders); no folder is ever removed for its name alone.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

#include "platform/files/file_ops.hpp"
#include "platform/files/folder_handle.hpp"
#include "platform/files/folder_snapshot.hpp"

namespace hub::platform {

// How many names a work folder goes on to when the one it would take is already taken: some
// other program's folders are skipped, but not without end.
inline constexpr int WORK_NAME_ATTEMPTS = 16;

// Where a work folder goes: the first free "{prefix}{pid}-{n}" in `folder` (process_work_name).
struct WorkName {
    std::filesystem::path folder;
    std::string_view prefix;
    std::atomic<std::uint64_t>* counter = nullptr;
};

class WorkFolder {
  public:
    // Makes `path` as a new folder through `ops` (anything already there, a link included, is an
    // error), opens it and enters it in the journal. The folder is used through what `ops`
    // handed back, never reopened by its name: a test's `ops` stands for another program that
    // gives the name to a folder of its own before the first use.
    [[nodiscard]] static FileResult<WorkFolder> create(const std::filesystem::path& path,
                                                       FileOps& ops = system_file_ops());
    // Makes the new folder `name` inside the work folder `parent` through its handle, never
    // through its name (which another program may have given to something else meanwhile), and
    // enters it in the journal under `parent`'s name. Until it is moved, it is moved and removed
    // through that handle too.
    [[nodiscard]] static FileResult<WorkFolder> create_inside(const WorkFolder& parent,
                                                              std::string_view name);
    // Makes a new folder "{prefix}{pid}-{n}" in `parent` (process_work_name) as `create` does,
    // going on to the next number while something else has the name: that is left as it is,
    // whoever made it.
    [[nodiscard]] static FileResult<WorkFolder> create_in(const std::filesystem::path& parent,
                                                          std::string_view prefix,
                                                          std::atomic<std::uint64_t>& counter,
                                                          FileOps& ops = system_file_ops());
    // Moves the existing folder `from`, open as `folder`, aside to the new name `to` through
    // `ops`, entered first as belonging at `from` with `snapshot` (what it held when it was
    // judged) beside its entry: were the process to end before it is dropped, put back or kept,
    // the next install puts it back when nothing stands at `from`, else removes it when it still
    // holds exactly what the snapshot lists, and otherwise keeps it.
    [[nodiscard]] static FileResult<WorkFolder> set_aside(FolderHandle folder,
                                                          const std::filesystem::path& from,
                                                          const std::filesystem::path& to,
                                                          FileOps& ops,
                                                          std::optional<FolderSnapshot> snapshot);

    WorkFolder(WorkFolder&& other) noexcept;
    WorkFolder& operator=(WorkFolder&&) = delete;
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;
    // Removes the folder, only while it is still the one made here, never following a link; its
    // entry is struck as it goes.
    ~WorkFolder();

    const std::filesystem::path& path() const { return path_; }
    const FolderHandle& handle() const { return handle_; }

    // Renames the folder to `to` within its file system; anything at `to` makes it fail, leaving
    // the folder where it was. It is entered under its new name first, so that it is never
    // anywhere the journal does not say.
    [[nodiscard]] FileResult<void> move_to(const std::filesystem::path& to);
    // Renames the folder to the first free name of `name`, choosing and taking the name in one
    // step (a rename that never replaces), so that nothing of anyone else's is ever taken over.
    [[nodiscard]] FileResult<void> move_to(const WorkName& name);
    // Moves a folder set aside back where it came from through `ops` and forgets it there.
    [[nodiscard]] FileResult<void> put_back(FileOps& ops);
    // Removes a folder set aside when it holds exactly what it held when it was judged (the
    // snapshot it was set aside with), unchanged, and nothing was put in it meanwhile; otherwise,
    // or without a snapshot, keeps it (`keep`). True when it went.
    bool remove_if_unchanged();
    // Leaves the folder where it is for good: its entry is struck, so nothing removes it later.
    void keep();
    // Leaves the folder where it is when dropped; it stays in the journal, so that it goes once
    // this process has ended.
    void leave() { owned_ = false; }

  private:
    WorkFolder(std::filesystem::path path, FolderHandle handle, FolderIdentity identity,
               std::optional<std::filesystem::path> journal,
               std::optional<std::filesystem::path> restore_to = std::nullopt)
        : path_(std::move(path)),
          handle_(std::move(handle)),
          identity_(identity),
          journal_(std::move(journal)),
          restore_to_(std::move(restore_to)) {}
    void strike() const;
    // Makes the folder with `make` once this process's journal is open, and enters it under
    // `absolute`; `unmake` removes the empty folder again when it cannot be proved.
    [[nodiscard]] static FileResult<WorkFolder> made(
        std::filesystem::path absolute, const std::function<FileResult<FolderHandle>()>& make,
        const std::function<void()>& unmake);

    std::filesystem::path path_;
    FolderHandle handle_;
    FolderIdentity identity_;
    // The journal folder the entry went to; none when it could not be entered.
    std::optional<std::filesystem::path> journal_;
    // Where a folder set aside came from.
    std::optional<std::filesystem::path> restore_to_;
    // The folder it was made in, while it is still there.
    std::optional<FolderHandle> parent_;
    // What a folder set aside held when it was judged, as its journal keeps it too.
    std::optional<FolderSnapshot> snapshot_;
    bool owned_ = true;
};

}  // namespace hub::platform
