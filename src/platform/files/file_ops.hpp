#pragma once
// Whole-folder file work that installs use: folder creation, file copies, moves that never
// replace what is already there, and recursive removal. Installs take these through FileOps so
// that their restore paths, and other programs meddling with the folders meanwhile, can be driven
// by a stand-in on cue.

#include <filesystem>
#include <optional>
#include <string_view>

#include "platform/files/folder_handle.hpp"
#include "platform/files/folder_snapshot.hpp"
#include "platform/files/owned_file.hpp"

namespace hub::platform {

// Moves a file or folder to `to` within one file system. Fails, leaving both in place, when
// anything (an empty folder, a dangling link) is already at `to`.
[[nodiscard]] FileResult<void> move_no_replace(const std::filesystem::path& from,
                                               const std::filesystem::path& to);

// Removes a file or a link itself; a folder at `path` is an error, never removed in its place.
[[nodiscard]] FileResult<void> remove_file(const std::filesystem::path& path);
// Removes `path` only when it is an empty folder (not a link to one).
[[nodiscard]] FileResult<void> remove_empty_folder(const std::filesystem::path& path);

class FileOps {
  public:
    virtual ~FileOps() = default;
    // Creates `folder` with every missing parent; an existing folder is success.
    [[nodiscard]] virtual FileResult<void> create_folders(const std::filesystem::path& folder);
    // Makes `folder` as a new folder and opens it; anything already there, a link included, is
    // an error.
    [[nodiscard]] virtual FileResult<FolderHandle> create_new_folder(
        const std::filesystem::path& folder);
    // Opens the "/"-separated folders below `base`, making those that are missing; a link on the
    // way is an error, never followed.
    [[nodiscard]] virtual FileResult<FolderHandle> make_folders(const FolderHandle& base,
                                                                std::string_view relative);
    // Copies the regular file `from` to a new file `name` in `folder`, with its permission bits;
    // fails when anything is already at `name`.
    [[nodiscard]] virtual FileResult<void> copy_file(const std::filesystem::path& from,
                                                     const FolderHandle& folder,
                                                     std::string_view name);
    // Removes the file or link `name` in `folder`; a folder there is an error.
    [[nodiscard]] virtual FileResult<void> remove_file(const FolderHandle& folder,
                                                       std::string_view name);
    // move_no_replace.
    [[nodiscard]] virtual FileResult<void> move(const std::filesystem::path& from,
                                                const std::filesystem::path& to);
    // Removes `path` with everything below it, never following a link; a missing path is
    // success.
    [[nodiscard]] virtual FileResult<void> remove_all(const std::filesystem::path& path);
    // What `folder` holds now, once its stamps have settled (take_settled_folder_snapshot).
    [[nodiscard]] virtual std::optional<FolderSnapshot> snapshot(const FolderHandle& folder);
};

// The real file system.
FileOps& system_file_ops();

}  // namespace hub::platform
