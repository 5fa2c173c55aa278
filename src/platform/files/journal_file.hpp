#pragma once
// What the journal's writer and its clean-up agree on about the journal files themselves.

#include <fcntl.h>

#include <filesystem>
#include <string_view>

#include "platform/files/folder_identity.hpp"

namespace hub::platform {

inline constexpr std::string_view JOURNAL_SUFFIX = ".journal";
// A journal being made: locked first, then renamed to its journal name.
inline constexpr std::string_view NEW_JOURNAL_SUFFIX = ".new";

// Whether the file open as `fd` is what stands at `path`, read without following a link. While
// the file is held open, its device and inode are its own.
inline bool is_still_at(int fd, const std::filesystem::path& path) {
    const auto held = identity_of(fd);
    const auto there = identity_at(AT_FDCWD, path.c_str());
    return held && there && held->identity.device == there->identity.device &&
           held->identity.inode == there->identity.inode;
}

}  // namespace hub::platform
