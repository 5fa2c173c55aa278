/*
 * Renames an install work folder into place, checking before and after the rename that the held
 * handle is the folder found at that name.
 */
#include "install/work_folders.hpp"

#include <string>
#include <system_error>

#include "platform/files/work_folder.hpp"
#include "platform/process/work_names.hpp"

namespace hub::install {

namespace fs = std::filesystem;

namespace {

platform::FileError replaced() {
    return platform::FileError{std::string(WORK_FOLDER_REPLACED), false};
}

}  // namespace

platform::FileResult<void> move_work_folder_in(const platform::FolderHandle& filled,
                                               const fs::path& work, const fs::path& destination,
                                               platform::FileOps& ops) {
    if (!filled.is_at(work)) return std::unexpected(replaced());
    if (auto moved = ops.move(work, destination); !moved) return moved;
    // Checked again after the move because the name may have been swapped between the first check
    // and the rename.
    if (filled.is_at(destination)) return {};
    (void)ops.move(destination, work);
    return std::unexpected(replaced());
}

}  // namespace hub::install
