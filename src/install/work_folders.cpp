#include "install/work_folders.hpp"

#include <charconv>
#include <optional>
#include <string>
#include <system_error>

#include "platform/process/process_id.hpp"

namespace hub::install {

namespace fs = std::filesystem;

namespace {

bool all_digits(std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// The pid of a name "{prefix}{pid}-{n}"; none for any other name.
std::optional<std::uint32_t> work_folder_pid(std::string_view name, std::string_view prefix) {
    if (!name.starts_with(prefix)) return std::nullopt;
    name.remove_prefix(prefix.size());
    const std::size_t dash = name.find('-');
    if (dash == std::string_view::npos) return std::nullopt;
    const std::string_view pid = name.substr(0, dash);
    if (!all_digits(pid) || !all_digits(name.substr(dash + 1))) return std::nullopt;
    std::uint32_t value = 0;
    const auto [end, error] = std::from_chars(pid.data(), pid.data() + pid.size(), value);
    if (error != std::errc() || end != pid.data() + pid.size()) return std::nullopt;
    return value;
}

void remove_abandoned(const fs::path& folder, std::string_view prefix, platform::FileOps& ops) {
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const auto pid = work_folder_pid(it->path().filename().native(), prefix);
        if (!pid || platform::runs_this_program(*pid)) continue;
        std::error_code kind_error;
        // Only a folder of ours; a link or file of that name is someone else's.
        if (!fs::is_directory(it->symlink_status(kind_error)) || kind_error) continue;
        (void)ops.remove_all(it->path());
    }
}

}  // namespace

std::uint64_t next_install_folder_number() {
    return INSTALL_FOLDER_COUNTER.fetch_add(1, std::memory_order_relaxed);
}

std::string install_folder_tag() {
    return std::to_string(platform::current_process_id()) + "-" +
           std::to_string(next_install_folder_number());
}

fs::path install_workspace(const fs::path& folder) {
    return folder / (std::string(INSTALL_WORKSPACE_PREFIX) + install_folder_tag());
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
