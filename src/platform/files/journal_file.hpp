#pragma once
// What the journal's writer and its clean-up agree on about the journal files themselves.

#include <fcntl.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/files/folder_identity.hpp"

namespace hub::platform {

inline constexpr std::string_view JOURNAL_SUFFIX = ".journal";
// A journal being made: locked first, then renamed to its journal name.
inline constexpr std::string_view NEW_JOURNAL_SUFFIX = ".new";

// What a folder set aside held when it was set aside (folder_snapshot.hpp), beside the journal
// that enters it: "{journal name without .journal}.{device}-{inode}.snapshot".
inline constexpr std::string_view SNAPSHOT_SUFFIX = ".snapshot";
inline std::filesystem::path snapshot_file_of(const std::filesystem::path& journal,
                                              const FolderIdentity& identity) {
    return journal.parent_path() /
           (journal.stem().native() + "." + std::to_string(identity.device) + "-" +
            std::to_string(identity.inode) + std::string(SNAPSHOT_SUFFIX));
}

// Whether the file open as `fd` is what stands at `path`, read without following a link. While
// the file is held open, its device and inode are its own.
inline bool is_still_at(int fd, const std::filesystem::path& path) {
    const auto held = identity_of(fd);
    const auto there = identity_at(AT_FDCWD, path.c_str());
    return held && there && held->identity.device == there->identity.device &&
           held->identity.inode == there->identity.inode;
}

}  // namespace hub::platform
