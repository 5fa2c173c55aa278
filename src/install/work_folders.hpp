#pragma once
// Names of the install work folders: "open-{pid}-{n}" in the download folder, numbered by
// INSTALL_FOLDER_COUNTER, which the factory library's incoming and previous folders share.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/files/file_ops.hpp"

namespace hub::install {

inline constexpr std::string_view INSTALL_WORKSPACE_PREFIX = "open-";
inline constexpr std::string_view FACTORY_INCOMING_PREFIX = ".velmar-factory-incoming-";
inline constexpr std::string_view FACTORY_PREVIOUS_PREFIX = ".velmar-factory-previous-";

inline std::atomic<std::uint64_t> INSTALL_FOLDER_COUNTER{0};

// `folder` joined with "open-{pid}-{n}" for the next counter value.
std::filesystem::path install_workspace(const std::filesystem::path& folder);

// "{pid}-{n}" for this process and the next counter value; distinct for concurrent callers.
std::string install_folder_tag();

inline constexpr std::string_view WORK_FOLDER_REPLACED =
    "the work folder was replaced during the install";

// Moves the work folder that `filled` was made as from `work` to `destination`, but only while
// `work` still names that very folder: another program may have put something else, a link
// say, at the work name after it was filled (error WORK_FOLDER_REPLACED then).
[[nodiscard]] platform::FileResult<void> move_work_folder_in(
    const platform::FolderHandle& filled, const std::filesystem::path& work,
    const std::filesystem::path& destination, platform::FileOps& ops);

// Removes the full copies that an install leaves when its process ends midway (the window
// closed, the program killed): "open-{pid}-{n}" in the download folder and
// ".velmar-factory-incoming-{pid}-{n}" in the content folder, for every pid that is not a running
// process of this program. A previous factory library or an outgoing plug-in bundle may hold the
// user's only copy and is never removed here. Runs under INSTALL_LOCK, so no install of this
// process owns such a folder meanwhile.
void remove_abandoned_work_folders(const std::filesystem::path& download_folder,
                                   const std::filesystem::path& content_folder,
                                   platform::FileOps& ops);

}  // namespace hub::install
