#pragma once
// What tells one folder from every other, now and later: its device, its inode and, where the
// file system keeps them, its birth time and its inode's generation. An inode number is handed to
// the next new file or folder as soon as it is free (ext4 often gives a folder made at a freed
// folder's name the very same inode), so device and inode prove a folder only while something
// holds it open. The birth time alone does not settle it: ext4 takes it from a clock that moves
// only every few milliseconds. The generation is new each time an inode is handed out; with both
// beside device and inode, a folder is proved after it is gone too.

#include <compare>
#include <cstdint>
#include <optional>

#include "platform/files/owned_file.hpp"

namespace hub::platform {

struct BirthTime {
    std::int64_t seconds = 0;
    std::uint32_t nanoseconds = 0;
    auto operator<=>(const BirthTime&) const = default;
};

struct FolderIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    // None where the file system does not tell them.
    std::optional<BirthTime> birth;
    std::optional<std::uint32_t> generation;
    auto operator<=>(const FolderIdentity&) const = default;

    // Whether this identity still tells the folder apart once nothing holds it open: a later
    // folder cannot share it.
    bool proves_after_it_is_gone() const { return birth.has_value() && generation.has_value(); }
};

// What stands at a name, read without following a link.
struct EntryIdentity {
    FolderIdentity identity;
    bool is_folder = false;
};

// The identity of the open file or folder `fd`.
[[nodiscard]] FileResult<EntryIdentity> identity_of(int fd);
// The identity of `name` in the open folder `folder` (or AT_FDCWD with a path), never following
// a link at `name`; a folder there is opened to read its generation.
[[nodiscard]] FileResult<EntryIdentity> identity_at(int folder, const char* name);

}  // namespace hub::platform
