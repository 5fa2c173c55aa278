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

inline constexpr std::string_view WORK_FOLDER_REPLACED =
    "the work folder was replaced during the install";

// Moves the work folder that `filled` was made as from `work` to `destination`, but only that
// very folder: another program may have put something else, a link say, at the work name after
// it was filled, even between the last look and the rename. Whatever the rename brought to
// `destination` in its place is moved back to `work` unfollowed, and the error is
// WORK_FOLDER_REPLACED; the destination is then free again unless that move failed too.
[[nodiscard]] platform::FileResult<void> move_work_folder_in(
    const platform::FolderHandle& filled, const std::filesystem::path& work,
    const std::filesystem::path& destination, platform::FileOps& ops);

}  // namespace hub::install
