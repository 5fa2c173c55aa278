#pragma once
// An open folder through which sub-folders and new files are made without ever following a
// link: every step opens the next folder relative to the last one and refuses a link there.

#include <filesystem>
#include <string_view>

#include "platform/files/descriptor.hpp"
#include "platform/files/folder_identity.hpp"

namespace hub::platform {

class FolderHandle {
  public:
    // `path` itself must be a folder, not a link to one.
    [[nodiscard]] static FileResult<FolderHandle> open(const std::filesystem::path& path);
    // Makes `path` as a new folder and opens it; anything already there, a link included, is an
    // error.
    [[nodiscard]] static FileResult<FolderHandle> create_new(const std::filesystem::path& path);

    // Opens the folders of the "/"-separated `relative` path, making those that are missing.
    [[nodiscard]] FileResult<FolderHandle> make_folders(std::string_view relative) const;
    // The existing folder `name` in this folder; a link or file there is an error.
    [[nodiscard]] FileResult<FolderHandle> open_folder(std::string_view name) const;
    // A new file `name` in this folder, opened for writing; an existing entry is an error.
    [[nodiscard]] FileResult<Descriptor> create_new_file(std::string_view name) const;
    // Removes the file or link `name`; a folder there is an error, never removed in its place.
    [[nodiscard]] FileResult<void> remove_file(std::string_view name) const;
    // Removes `name` only when it is an empty folder.
    [[nodiscard]] FileResult<void> remove_empty_folder(std::string_view name) const;
    // Whether `path`, read without following a link, is this very folder.
    bool is_at(const std::filesystem::path& path) const;
    [[nodiscard]] FileResult<FolderIdentity> identity() const;
    // A path that reaches this very folder, whatever is done to its name meanwhile (it is renamed,
    // or something else is put in its place), for as long as this handle is open; programs this
    // process starts reach it too.
    std::filesystem::path held_path() const;

    int descriptor() const { return fd_.get(); }

  private:
    explicit FolderHandle(Descriptor fd) : fd_(std::move(fd)) {}
    Descriptor fd_;
};

}  // namespace hub::platform
