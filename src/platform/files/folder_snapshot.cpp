#include "platform/files/folder_snapshot.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <limits>
#include <thread>

#include "base/decimal_number.hpp"
#include "platform/files/descriptor.hpp"
#include "platform/files/journal_lines.hpp"
#include "platform/files/own_folder_removal.hpp"

namespace hub::platform {

namespace {

constexpr int FOLDER_FLAGS = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
constexpr std::string_view HEADER = "zorva-folder-snapshot 1";
// Far more than MAX_SNAPSHOT_FILES lines of the longest paths a library holds.
constexpr std::size_t MAX_SNAPSHOT_TEXT_BYTES = 64 * 1024 * 1024;

std::int64_t nanoseconds_of(const struct timespec& time) {
    return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

SnapshotFile file_of(std::string path, const struct stat& info) {
    return SnapshotFile{std::move(path),
                        static_cast<std::uint64_t>(info.st_dev),
                        static_cast<std::uint64_t>(info.st_ino),
                        static_cast<std::uint64_t>(info.st_size),
                        nanoseconds_of(info.st_mtim),
                        nanoseconds_of(info.st_ctim)};
}

struct Walk {
    // The newest stamp of any file, for telling whether a later change could hide under it.
    std::int64_t newest_stamp_ns = std::numeric_limits<std::int64_t>::min();
    FolderSnapshot snapshot;
};

bool walk(int folder, const std::string& prefix, unsigned depth, Walk& state) {
    if (depth > MAX_SNAPSHOT_DEPTH) return false;
    const auto names = names_in(folder);
    if (!names) return false;
    for (const std::string& name : *names) {
        struct stat info {};
        if (::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return false;
        std::string path = prefix.empty() ? name : prefix + "/" + name;
        if (S_ISDIR(info.st_mode)) {
            const Descriptor child(::openat(folder, name.c_str(), FOLDER_FLAGS));
            struct stat opened {};
            if (child.get() < 0 || ::fstat(child.get(), &opened) != 0 ||
                opened.st_dev != info.st_dev || opened.st_ino != info.st_ino)
                return false;
            state.snapshot.folders.push_back(path);
            if (!walk(child.get(), path, depth + 1, state)) return false;
            continue;
        }
        if (!S_ISREG(info.st_mode) || state.snapshot.files.size() == MAX_SNAPSHOT_FILES)
            return false;
        SnapshotFile file = file_of(std::move(path), info);
        state.newest_stamp_ns =
            std::max({state.newest_stamp_ns, file.modified_ns, file.changed_ns});
        state.snapshot.files.push_back(std::move(file));
    }
    return true;
}

std::optional<Walk> walk_folder(const FolderHandle& folder) {
    Walk state;
    if (!walk(folder.descriptor(), "", 0, state)) return std::nullopt;
    std::ranges::sort(state.snapshot.folders);
    std::ranges::sort(state.snapshot.files, {}, &SnapshotFile::path);
    return state;
}

std::int64_t nanoseconds_since_epoch(std::chrono::system_clock::time_point moment) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(moment.time_since_epoch()).count();
}

// Whether every stamp in `walked` is at least SETTLED_AFTER older than `began`.
bool settled_by(const Walk& walked, std::chrono::system_clock::time_point began) {
    return walked.newest_stamp_ns <= nanoseconds_since_epoch(began - SETTLED_AFTER);
}

// What is in `folder` now, by relative path: each file and folder found must be one the snapshot
// lists, as it lists it; a listed one that is gone is not a change (a removal cut short left it
// so). None when anything differs.
bool only_listed_and_unchanged(const FolderSnapshot& now, const FolderSnapshot& snapshot) {
    return std::ranges::includes(snapshot.folders, now.folders) &&
           std::ranges::all_of(now.files, [&](const SnapshotFile& file) {
               const auto listed =
                   std::ranges::lower_bound(snapshot.files, file.path, {}, &SnapshotFile::path);
               return listed != snapshot.files.end() && *listed == file;
           });
}

// A relative path of plain names: nothing that could lead out of the folder.
bool plain_relative(std::string_view path) {
    if (path.empty()) return false;
    for (std::size_t start = 0;;) {
        const std::size_t slash = path.find('/', start);
        const std::string_view name = path.substr(start, slash - start);
        if (name.empty() || name == "." || name == ".." ||
            name.find('\0') != std::string_view::npos)
            return false;
        if (slash == std::string_view::npos) return true;
        start = slash + 1;
    }
}

// The folder that holds `path` (relative to `root`), opened without following a link, and the
// last name.
std::optional<std::pair<Descriptor, std::string>> parent_of(int root, std::string_view path) {
    Descriptor current(::dup(root));
    if (current.get() < 0) return std::nullopt;
    for (std::size_t slash; (slash = path.find('/')) != std::string_view::npos;) {
        const std::string name(path.substr(0, slash));
        Descriptor next(::openat(current.get(), name.c_str(), FOLDER_FLAGS));
        if (next.get() < 0) return std::nullopt;
        current = std::move(next);
        path.remove_prefix(slash + 1);
    }
    return std::pair{std::move(current), std::string(path)};
}

std::vector<std::string_view> fields_of(std::string_view line) {
    std::vector<std::string_view> fields;
    for (std::size_t start = 0;;) {
        const std::size_t blank = line.find(' ', start);
        fields.push_back(line.substr(start, blank - start));
        if (blank == std::string_view::npos) return fields;
        start = blank + 1;
    }
}

std::optional<std::string> relative_of_hex(std::string_view text) {
    auto path = bytes_of_hex(text);
    if (!path || !plain_relative(*path)) return std::nullopt;
    return path;
}

std::optional<FolderSnapshot> snapshot_of_text(std::string_view text) {
    FolderSnapshot snapshot;
    bool begun = false;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        if (end == std::string_view::npos) return std::nullopt;
        const std::string_view line = text.substr(0, end);
        const std::vector<std::string_view> fields = fields_of(line);
        text.remove_prefix(end + 1);
        if (!begun) {
            if (line != HEADER) return std::nullopt;
            begun = true;
        } else if (fields[0] == "d" && fields.size() == 2) {
            auto path = relative_of_hex(fields[1]);
            if (!path || snapshot.folders.size() == MAX_SNAPSHOT_FILES) return std::nullopt;
            snapshot.folders.push_back(std::move(*path));
        } else if (fields[0] == "f" && fields.size() == 7) {
            auto path = relative_of_hex(fields[6]);
            const auto device = decimal_number<std::uint64_t>(fields[1]);
            const auto inode = decimal_number<std::uint64_t>(fields[2]);
            const auto size = decimal_number<std::uint64_t>(fields[3]);
            const auto modified = decimal_number<std::int64_t>(fields[4]);
            const auto changed = decimal_number<std::int64_t>(fields[5]);
            if (!path || !device || !inode || !size || !modified || !changed ||
                snapshot.files.size() == MAX_SNAPSHOT_FILES)
                return std::nullopt;
            snapshot.files.push_back(
                SnapshotFile{std::move(*path), *device, *inode, *size, *modified, *changed});
        } else if (fields[0] == "end" && fields.size() == 3) {
            // Only a snapshot written to its end counts.
            if (!text.empty() ||
                decimal_number<std::size_t>(fields[1]) != snapshot.folders.size() ||
                decimal_number<std::size_t>(fields[2]) != snapshot.files.size())
                return std::nullopt;
            return snapshot;
        } else {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<FolderSnapshot> take_folder_snapshot(const FolderHandle& folder,
                                                   std::chrono::system_clock::time_point began) {
    auto walked = walk_folder(folder);
    if (!walked || !settled_by(*walked, began)) return std::nullopt;
    return std::move(walked->snapshot);
}

std::optional<FolderSnapshot> take_settled_folder_snapshot(const FolderHandle& folder,
                                                           const SettleWait& wait_until) {
    const auto began = std::chrono::system_clock::now();
    auto walked = walk_folder(folder);
    if (!walked) return std::nullopt;
    if (settled_by(*walked, began)) return std::move(walked->snapshot);
    // Files written a moment ago (a library installed just now) settle within SETTLED_AFTER; a
    // stamp later than the clock (set by hand) never does, and proves nothing.
    const std::chrono::system_clock::time_point newest{
        std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::nanoseconds(walked->newest_stamp_ns))};
    if (newest > began) return std::nullopt;
    wait_until(newest + SETTLED_AFTER);
    // Taken again: anything written meanwhile is stamped too recently and proves nothing.
    return take_folder_snapshot(folder, std::chrono::system_clock::now());
}

void sleep_until(std::chrono::system_clock::time_point moment) {
    std::this_thread::sleep_until(moment);
}

std::string snapshot_text(const FolderSnapshot& snapshot) {
    std::string text = std::string(HEADER) + "\n";
    for (const std::string& folder : snapshot.folders) text += "d " + hex_text(folder) + "\n";
    for (const SnapshotFile& file : snapshot.files)
        text += "f " + std::to_string(file.device) + " " + std::to_string(file.inode) + " " +
                std::to_string(file.size) + " " + std::to_string(file.modified_ns) + " " +
                std::to_string(file.changed_ns) + " " + hex_text(file.path) + "\n";
    return text + "end " + std::to_string(snapshot.folders.size()) + " " +
           std::to_string(snapshot.files.size()) + "\n";
}

std::optional<FolderSnapshot> read_snapshot_file(const std::filesystem::path& file) {
    // Never blocking (a pipe at the name) and never following a link.
    const Descriptor fd(
        ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
    // One written by this program has one name and is this user's: a second name makes it
    // somebody's file linked in.
    struct stat info {};
    if (fd.get() < 0 || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) ||
        info.st_nlink != 1 || info.st_uid != ::geteuid() ||
        static_cast<std::uint64_t>(info.st_size) > MAX_SNAPSHOT_TEXT_BYTES)
        return std::nullopt;
    std::string text;
    if (!read_exact_at(fd.get(), 0, static_cast<std::size_t>(info.st_size), text))
        return std::nullopt;
    return snapshot_of_text(text);
}

void remove_snapshot_file(const std::filesystem::path& file) {
    if (read_snapshot_file(file)) ::unlink(file.c_str());
}

bool remove_snapshot_contents(const FolderHandle& folder, const FolderSnapshot& snapshot) {
    // Every file is compared before the first one goes, so that a folder kept is kept whole.
    const auto now = walk_folder(folder);
    if (!now || !only_listed_and_unchanged(now->snapshot, snapshot)) return false;
    for (const SnapshotFile& file : now->snapshot.files) {
        const auto parent = parent_of(folder.descriptor(), file.path);
        if (!parent) return false;
        const auto& [at, name] = *parent;
        // Looked at again: a file changed since the comparison stays.
        struct stat info {};
        if (::fstatat(at.get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(info.st_mode) || file_of(file.path, info) != file ||
            ::unlinkat(at.get(), name.c_str(), 0) != 0)
            return false;
    }
    for (auto folder_path = now->snapshot.folders.rbegin();
         folder_path != now->snapshot.folders.rend(); ++folder_path) {
        const auto parent = parent_of(folder.descriptor(), *folder_path);
        // Removes only an empty folder: anything put in it meanwhile keeps it.
        if (!parent || ::unlinkat(parent->first.get(), parent->second.c_str(), AT_REMOVEDIR) != 0)
            return false;
    }
    return true;
}

bool remove_folder_as_snapshot(const FolderHandle& folder, const std::filesystem::path& path,
                               const FolderIdentity& identity, const FolderSnapshot& snapshot,
                               const std::function<void()>& before_last_step) {
    return remove_snapshot_contents(folder, snapshot) &&
           remove_own_empty_folder(path, identity, before_last_step).value_or(false);
}

}  // namespace hub::platform
