#pragma once
// An open folder through which sub-folders and new files are made without ever following a
// link: every step opens the next folder relative to the last one and refuses a link there.

#include <expected>
#include <filesystem>
#include <string_view>

#include "platform/files/descriptor.hpp"
#include "platform/files/folder_identity.hpp"

namespace hub::platform {

// Why a new file below a folder could not be made: on the folders that lead to it, or at the
// file's own name.
struct NewFileBelowError {
    bool in_folders = false;
    FileError error;
};

class FolderHandle {
  public:
    // `path` itself must be a folder, not a link to one.
    [[nodiscard]] static FileResult<FolderHandle> open(const std::filesystem::path& path);
    // Makes `path` as a new folder and opens it; anything already there, a link included, is an
    // error.
    [[nodiscard]] static FileResult<FolderHandle> create_new(const std::filesystem::path& path);

    // Opens the folders of the "/"-separated `relative` path, making those that are missing.
    [[nodiscard]] FileResult<FolderHandle> make_folders(std::string_view relative) const;
    // Makes the new folder `name` in this folder and opens it; anything already there, a link
    // included, is an error.
    [[nodiscard]] FileResult<FolderHandle> create_new_folder(std::string_view name) const;
    // The existing folder `name` in this folder; a link or file there is an error.
    [[nodiscard]] FileResult<FolderHandle> open_folder(std::string_view name) const;
    // A new file `name` in this folder, opened for writing; an existing entry is an error.
    [[nodiscard]] FileResult<Descriptor> create_new_file(std::string_view name) const;
    // A new file at the "/"-separated `relative` path below this folder, opened for writing: the
    // folders on the way are made where missing (make_folders) and the file is made new
    // (create_new_file), so that nothing is ever written through a link.
    [[nodiscard]] std::expected<Descriptor, NewFileBelowError> create_new_file_below(
        std::string_view relative) const;
    // The regular file `name` in this folder, opened for reading; a link, folder or anything else
    // there is an error.
    [[nodiscard]] FileResult<Descriptor> open_regular_file(std::string_view name) const;
    // Whether `name` in this folder, a link there not followed, is the very file open as `file`.
    bool leads_to(std::string_view name, const Descriptor& file) const;
    // Renames `name` in this folder to `to`, within one file system; anything at `to` makes it
    // fail, leaving both in place.
    [[nodiscard]] FileResult<void> move_out(std::string_view name,
                                            const std::filesystem::path& to) const;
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
