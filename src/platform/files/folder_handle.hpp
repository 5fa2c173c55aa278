#pragma once
// An open folder through which sub-folders and new files are made without ever following a
// link: every step opens the next folder relative to the last one and refuses a link there.

#include <string_view>

#include "platform/files/descriptor.hpp"

namespace hub::platform {

class FolderHandle {
  public:
    // `path` itself must be a folder, not a link to one.
    static FileResult<FolderHandle> open(const std::filesystem::path& path);

    // Opens the folders of the "/"-separated `relative` path, making those that are missing.
    FileResult<FolderHandle> make_folders(std::string_view relative) const;
    // A new file `name` in this folder, opened for writing; an existing entry is an error.
    FileResult<Descriptor> create_new_file(std::string_view name) const;

  private:
    explicit FolderHandle(Descriptor fd) : fd_(std::move(fd)) {}
    Descriptor fd_;
};

}  // namespace hub::platform
