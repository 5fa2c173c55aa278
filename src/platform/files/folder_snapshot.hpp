#pragma once
// What a folder held when it was looked at through a handle held open: every file's place below
// it with the fields any change to the file moves (device, inode, size, modification and change
// time, in nanoseconds), and every folder below it. Taken before the folder's files are judged,
// it shows later that the folder still holds exactly what was judged, so that it can be removed
// without losing anything put there or changed since: the change time cannot be set back, so a
// write after the snapshot always shows. The kernel stamps files from a coarse clock (and some
// file systems keep two-second times): a file stamped too close to the moment the snapshot began
// could be written again under the same stamp, so the snapshot is taken once every stamp has
// settled.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/folder_handle.hpp"

namespace hub::platform {

// More files than the factory library may hold.
inline constexpr std::size_t MAX_SNAPSHOT_FILES = 50'000;
// Deeper than the factory library may go.
inline constexpr unsigned MAX_SNAPSHOT_DEPTH = 16;
// How much older than the snapshot a file's stamps must be to show any later change.
inline constexpr std::chrono::seconds SETTLED_AFTER{2};

struct SnapshotFile {
    // Relative to the folder, "/"-separated.
    std::string path;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t modified_ns = 0;
    std::int64_t changed_ns = 0;
    bool operator==(const SnapshotFile&) const = default;
};

struct FolderSnapshot {
    // Relative paths in name order: each folder before the folders below it.
    std::vector<std::string> folders;
    std::vector<SnapshotFile> files;
    bool operator==(const FolderSnapshot&) const = default;
};

// The snapshot of `folder` begun at `began`; none when it could prove nothing: a file stamped
// later than SETTLED_AFTER before `began`, anything but files and folders (a link), more than
// MAX_SNAPSHOT_FILES files or MAX_SNAPSHOT_DEPTH levels, or a folder that cannot be read.
[[nodiscard]] std::optional<FolderSnapshot> take_folder_snapshot(
    const FolderHandle& folder, std::chrono::system_clock::time_point began);

// Waits until a moment: the clock's own wait, or a test's.
using SettleWait = std::function<void(std::chrono::system_clock::time_point)>;
void sleep_until(std::chrono::system_clock::time_point moment);

// The snapshot of `folder` now; when files in it were stamped too recently to show a later change
// (a library installed a moment ago), it waits until they have settled, at most SETTLED_AFTER,
// and takes it then. None when it could prove nothing even so: the reasons of
// take_folder_snapshot, a file written while it waited, or a stamp later than the clock.
[[nodiscard]] std::optional<FolderSnapshot> take_settled_folder_snapshot(
    const FolderHandle& folder, const SettleWait& wait_until = sleep_until);

// The snapshot as text, and read back from a file holding it: none for anything else (a file
// cut short, too large, not a regular file, one with a second name or another owner), which
// proves nothing.
std::string snapshot_text(const FolderSnapshot& snapshot);
[[nodiscard]] std::optional<FolderSnapshot> read_snapshot_file(const std::filesystem::path& file);
// Removes `file` only when it reads as a snapshot (read_snapshot_file): anything else at its name
// is not this program's to remove.
void remove_snapshot_file(const std::filesystem::path& file);

// When every file and folder in `folder` is one `snapshot` lists, unchanged (a listed one already
// gone is no change: a removal cut short left it so), removes those files (each looked at again
// just before it goes) and then the folders below it, deepest first, each only while empty. True
// when all of it went, leaving `folder` empty; false when anything was unlisted or changed
// (nothing is removed then) or stays.
[[nodiscard]] bool remove_snapshot_contents(const FolderHandle& folder,
                                            const FolderSnapshot& snapshot);

// Removes the folder open as `folder`, standing at `path` as `identity`, with what it holds, when
// that is exactly what `snapshot` lists (remove_snapshot_contents); `before_last_step` runs just
// before the emptied folder goes. True when it went; false when it stays, whole or in part.
[[nodiscard]] bool remove_folder_as_snapshot(const FolderHandle& folder,
                                             const std::filesystem::path& path,
                                             const FolderIdentity& identity,
                                             const FolderSnapshot& snapshot,
                                             const std::function<void()>& before_last_step);

}  // namespace hub::platform
