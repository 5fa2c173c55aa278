#pragma once
// Whole-folder file work that installs use: folder creation, file copies, moves that never
// replace what is already there, and recursive removal. Installs take these through FileOps so
// that their restore paths can be driven by a stand-in that fails on cue.

#include <filesystem>

#include "platform/files/owned_file.hpp"

namespace hub::platform {

// Moves a file or folder to `to` within one file system. Fails, leaving both in place, when
// anything (an empty folder, a dangling link) is already at `to`.
FileResult<void> move_no_replace(const std::filesystem::path& from,
                                 const std::filesystem::path& to);

// Removes a file or a link itself; a folder at `path` is an error, never removed in its place.
FileResult<void> remove_file(const std::filesystem::path& path);
// Removes `path` only when it is an empty folder (not a link to one).
FileResult<void> remove_empty_folder(const std::filesystem::path& path);

class FileOps {
  public:
    virtual ~FileOps() = default;
    // Creates `folder` with every missing parent; an existing folder is success.
    virtual FileResult<void> create_folders(const std::filesystem::path& folder);
    // Copies a regular file to a new file `to`; fails when `to` exists.
    virtual FileResult<void> copy_file(const std::filesystem::path& from,
                                       const std::filesystem::path& to);
    // move_no_replace.
    virtual FileResult<void> move(const std::filesystem::path& from,
                                  const std::filesystem::path& to);
    // Removes `path` with everything below it, never following a link; a missing path is
    // success.
    virtual FileResult<void> remove_all(const std::filesystem::path& path);
};

// The real file system.
FileOps& system_file_ops();

}  // namespace hub::platform
