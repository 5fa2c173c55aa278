#include "install/work_folders.hpp"

#include <string>
#include <system_error>

#include "platform/process/process_id.hpp"
#include "platform/process/work_names.hpp"

namespace hub::install {

namespace fs = std::filesystem;

namespace {

void remove_abandoned(const fs::path& folder, std::string_view prefix, platform::FileOps& ops) {
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const auto pid = platform::work_name_pid(it->path().filename().native(), prefix);
        if (!pid || platform::runs_this_program(*pid)) continue;
        std::error_code kind_error;
        // Only a folder of ours; a link or file of that name is someone else's.
        if (!fs::is_directory(it->symlink_status(kind_error)) || kind_error) continue;
        (void)ops.remove_all(it->path());
    }
}

}  // namespace

std::string install_folder_tag() { return platform::process_work_tag(INSTALL_FOLDER_COUNTER); }

fs::path install_workspace(const fs::path& folder) {
    return folder / platform::process_work_name(INSTALL_WORKSPACE_PREFIX, INSTALL_FOLDER_COUNTER);
}

platform::FileResult<void> move_work_folder_in(const platform::FolderHandle& filled,
                                               const fs::path& work, const fs::path& destination,
                                               platform::FileOps& ops) {
    if (!filled.is_at(work))
        return std::unexpected(platform::FileError{std::string(WORK_FOLDER_REPLACED), false});
    return ops.move(work, destination);
}

void remove_abandoned_work_folders(const fs::path& download_folder, const fs::path& content_folder,
                                   platform::FileOps& ops) {
    remove_abandoned(download_folder, INSTALL_WORKSPACE_PREFIX, ops);
    remove_abandoned(content_folder, FACTORY_INCOMING_PREFIX, ops);
}

}  // namespace hub::install
