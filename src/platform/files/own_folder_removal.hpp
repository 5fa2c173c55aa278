#pragma once
// Removal of a folder the program made, by proof rather than by name: only the very folder
// recorded when it was made is removed, and nothing below it is ever reached through a link.

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/folder_handle.hpp"

namespace hub::platform {

// The names in the open folder `folder`, "." and ".." left out, in the order the system gives.
[[nodiscard]] FileResult<std::vector<std::string>> names_in(int folder);

// Removes everything in `folder`: files and links themselves, folders below it opened without
// following a link and emptied in turn.
[[nodiscard]] FileResult<void> empty_folder(const FolderHandle& folder);

// Removes the folder at `path` with everything in it when it is still the folder `identity`
// names. Success means that no folder of that identity stands at `path` any more: removed now,
// gone before, or replaced by something else (a link, a file, another folder), which is left
// as it is. An error means the folder is still there, at least in part. `before_last_step` runs
// once the folder is empty and looked at again, just before it goes, so that its record can be
// struck as it is removed rather than after.
[[nodiscard]] FileResult<void> remove_own_folder(
    const std::filesystem::path& path, const FolderIdentity& identity,
    const std::function<void()>& before_last_step = {});
// The same for the folder `name` in the open folder `parent`, whatever its name is now.
[[nodiscard]] FileResult<void> remove_own_folder(const FolderHandle& parent, std::string_view name,
                                                 const FolderIdentity& identity,
                                                 const std::function<void()>& before_last_step);

// Removes the folder at `path` only while it is empty and still the folder `identity` names,
// running `before_last_step` just before: true when it went; false when nothing or something else
// stands there; an error when it could not go (something was put in it).
[[nodiscard]] FileResult<bool> remove_own_empty_folder(
    const std::filesystem::path& path, const FolderIdentity& identity,
    const std::function<void()>& before_last_step = {});

}  // namespace hub::platform
