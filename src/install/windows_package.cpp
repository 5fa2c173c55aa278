// The whole check of a staged Windows plug-in package.

#include "install/windows_package.hpp"

#include <atomic>
#include <string>

#include "base/try.hpp"
#include "platform/process/process_id.hpp"

namespace hub::install {

namespace {

namespace fs = std::filesystem;

std::atomic<std::uint64_t> VERIFY_FOLDER_COUNTER{0};

// Removes the work folder with everything in it however the check ends.
class WorkFolder {
  public:
    explicit WorkFolder(fs::path path) : path_(std::move(path)) {}
    ~WorkFolder() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;
    const fs::path& path() const { return path_; }

  private:
    fs::path path_;
};

}  // namespace

Result<AuthenticodeSigner> check_windows_package(const fs::path& zip) {
    const fs::path folder = zip.parent_path();
    if (folder.empty())
        return std::unexpected(internal_error("the staged Windows package has no directory"));
    const WorkFolder work(folder / (".verify-" + std::to_string(platform::current_process_id()) +
                                    "-" + std::to_string(VERIFY_FOLDER_COUNTER.fetch_add(1))));
    HUB_TRY(extract_windows_package(zip, work.path()));
    const InspectedPackage package = HUB_TRY(inspect_windows_package(work.path()));
    return verify_authenticode(package.module);
}

}  // namespace hub::install
