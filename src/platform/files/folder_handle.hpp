#pragma once
// An open folder through which sub-folders and new files are made without ever following a
// link: every step opens the next folder relative to the last one and refuses a link there.

#include <compare>
#include <cstdint>
#include <string_view>

#include "platform/files/descriptor.hpp"

namespace hub::platform {

// What tells one folder from every other while it exists: its device and inode.
struct FolderIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    auto operator<=>(const FolderIdentity&) const = default;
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

    int descriptor() const { return fd_.get(); }

  private:
    explicit FolderHandle(Descriptor fd) : fd_(std::move(fd)) {}
    Descriptor fd_;
};

}  // namespace hub::platform
