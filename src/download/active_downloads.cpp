#include "download/active_downloads.hpp"

#include <algorithm>
#include <mutex>
#include <vector>

#include "platform/files/stream_file.hpp"

namespace hub::download {

namespace fs = std::filesystem;

namespace {

// The list of partial files in progress. A plain lock, never held across an await; a thread
// that fails while holding it leaves the entries as they are.
struct ActiveDownloads {
    std::mutex lock;
    std::vector<fs::path> paths;
};

ActiveDownloads& active_downloads() {
    static ActiveDownloads list;
    return list;
}

// Component by component, as the path type compares them, with "." and empty components
// (repeated separators) left out.
fs::path comparable(const fs::path& path) {
    fs::path out;
    for (const auto& part : path) {
        if (part.empty() || part == ".") continue;
        out /= part;
    }
    if (path.has_root_directory() && !out.has_root_directory()) out = path.root_path() / out;
    return out;
}

bool same_path(const fs::path& a, const fs::path& b) { return comparable(a) == comparable(b); }

bool is_digits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool is_slug(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    });
}

}  // namespace

ActiveDownloadGuard::~ActiveDownloadGuard() {
    if (owns_) unregister_active_download(path_);
}

ActiveDownloadGuard register_active_download(const fs::path& path) {
    auto& list = active_downloads();
    {
        std::lock_guard hold(list.lock);
        list.paths.push_back(path);
    }
    return ActiveDownloadGuard(path);
}

void unregister_active_download(const fs::path& path) {
    auto& list = active_downloads();
    std::lock_guard hold(list.lock);
    std::erase_if(list.paths, [&](const fs::path& entry) { return same_path(entry, path); });
}

bool is_partial_file_name(std::string_view name) {
    constexpr std::string_view SUFFIX = ".partial";
    if (!name.ends_with(SUFFIX)) return false;
    name.remove_suffix(SUFFIX.size());
    const auto counter_dot = name.rfind('.');
    if (counter_dot == std::string_view::npos || !is_digits(name.substr(counter_dot + 1)))
        return false;
    name = name.substr(0, counter_dot);
    const auto pid_dot = name.rfind('.');
    if (pid_dot == std::string_view::npos || !is_digits(name.substr(pid_dot + 1))) return false;
    return is_slug(name.substr(0, pid_dot));
}

void sweep_stale_partials(const fs::path& folder) {
    auto& list = active_downloads();
    std::lock_guard hold(list.lock);
    std::error_code error;
    fs::directory_iterator it(folder, error);
    if (error) return;
    const auto now = fs::file_time_type::clock::now();
    for (const fs::directory_iterator end; it != end; it.increment(error)) {
        if (error) return;
        const fs::directory_entry& entry = *it;
        const fs::path path = folder / entry.path().filename();
        if (std::any_of(list.paths.begin(), list.paths.end(),
                        [&](const fs::path& p) { return same_path(p, path); }))
            continue;
        // Only files this program names itself: the folder may be one the user chose, where
        // another program's ".partial" files are none of ours.
        if (!is_partial_file_name(path.filename().string())) continue;
        std::error_code status_error;
        if (!entry.is_regular_file(status_error) || entry.is_symlink(status_error) || status_error)
            continue;
        std::error_code time_error;
        const auto written = entry.last_write_time(time_error);
        if (time_error || written > now) continue;
        if (now - written > STALE_PARTIAL_AGE_SECS) (void)platform::remove_file(path);
    }
}

}  // namespace hub::download
