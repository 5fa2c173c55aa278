#pragma once
// The partial files of the downloads in progress in this process, and the sweep that removes
// partial files no download owns any more.

#include <chrono>
#include <filesystem>
#include <string_view>

namespace hub::download {

inline constexpr std::chrono::seconds STALE_PARTIAL_AGE_SECS{3600};

// Owns one registered path; releasing it takes the path off the list.
class ActiveDownloadGuard {
  public:
    explicit ActiveDownloadGuard(std::filesystem::path path) : path_(std::move(path)) {}
    ~ActiveDownloadGuard();
    ActiveDownloadGuard(ActiveDownloadGuard&& other) noexcept
        : path_(std::move(other.path_)), owns_(other.owns_) {
        other.owns_ = false;
    }
    ActiveDownloadGuard(const ActiveDownloadGuard&) = delete;
    ActiveDownloadGuard& operator=(const ActiveDownloadGuard&) = delete;
    ActiveDownloadGuard& operator=(ActiveDownloadGuard&&) = delete;

  private:
    std::filesystem::path path_;
    bool owns_ = true;
};

ActiveDownloadGuard register_active_download(const std::filesystem::path& path);
void unregister_active_download(const std::filesystem::path& path);

// Whether a file name is one a download of this program writes: "{slug}.{digits}.{digits}.partial"
// with a slug of a-z, 0-9 and "_".
bool is_partial_file_name(std::string_view name);

// Deletes the regular files of `folder` named like partial downloads that no download in
// progress owns and whose last write lies more than STALE_PARTIAL_AGE_SECS in the past.
// Never fails; every problem leaves that entry alone.
void sweep_stale_partials(const std::filesystem::path& folder);

}  // namespace hub::download
