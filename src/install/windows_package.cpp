// The whole check of a staged Windows plug-in package.

#include "install/windows_package.hpp"

#include <atomic>

#include "base/try.hpp"
#include "base/work_folder_guard.hpp"
#include "platform/process/work_names.hpp"

namespace hub::install {

namespace {

namespace fs = std::filesystem;

// Shared by every check in the process, so two checks beside the same ZIP get different work
// folder numbers.
std::atomic<std::uint64_t> VERIFY_FOLDER_COUNTER{0};

}  // namespace

Result<AuthenticodeSigner> check_windows_package(const fs::path& zip) {
    const fs::path folder = zip.parent_path();
    // A bare filename has no parent folder to put the work folder beside.
    if (folder.empty())
        return std::unexpected(internal_error("the staged Windows package has no directory"));
    // The guard removes the folder on every return, including the early ones from HUB_TRY.
    const WorkFolderGuard work(folder /
                               platform::process_work_name(".verify-", VERIFY_FOLDER_COUNTER));
    HUB_TRY(extract_windows_package(zip, work.path()));
    const InspectedPackage package = HUB_TRY(inspect_windows_package(work.path()));
    return verify_authenticode(package.module);
}

}  // namespace hub::install
