#pragma once
// A work folder that goes, with everything in it, however the work done in it ends.

#include <filesystem>
#include <system_error>
#include <utility>

namespace hub {

class WorkFolderGuard {
  public:
    explicit WorkFolderGuard(std::filesystem::path path) : path_(std::move(path)) {}
    ~WorkFolderGuard() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    WorkFolderGuard(const WorkFolderGuard&) = delete;
    WorkFolderGuard& operator=(const WorkFolderGuard&) = delete;

    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

}  // namespace hub
