/*
 * Removes folders only after checking that they are the ones recorded. remove_own_folder opens the
 * parent, opens the named folder without following a link, compares its identity, empties it depth
 * first through open descriptors, then looks at the name again before removing the empty folder.
 * names_in lists a folder through a duplicated descriptor, so the caller's descriptor stays open.
 * A name that is gone, a link or no folder counts as nothing of ours and is left; other system
 * errors are returned.
 */
#include "platform/files/own_folder_removal.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include "base/try.hpp"

namespace hub::platform {

namespace {

// O_NOFOLLOW makes opening a link fail rather than reach what it points to; O_DIRECTORY fails on
// anything but a folder.
constexpr int FOLDER_FLAGS = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Depth first: a folder below is opened and emptied before its own name is removed; the first
// error stops the walk, leaving the rest in place.
FileResult<void> empty_folder_at(int folder) {
    auto names = names_in(folder);
    if (!names) return std::unexpected(names.error());
    for (const std::string& name : *names) {
        struct stat info {};
        if (::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            // A name gone between listing and looking is skipped, so a removal by someone else at
            // the same time is no error.
            if (errno == ENOENT) continue;
            return std::unexpected(last_file_error());
        }
        // fstatat did not follow links, so a link to a folder is not S_ISDIR and is unlinked as
        // itself.
        if (S_ISDIR(info.st_mode)) {
            Descriptor child(::openat(folder, name.c_str(), FOLDER_FLAGS));
            if (child.get() < 0) return std::unexpected(last_file_error());
            if (auto emptied = empty_folder_at(child.get()); !emptied) return emptied;
        }
        // A folder needs AT_REMOVEDIR, which fails if something was put in it meanwhile; a name
        // already gone is no error.
        if (::unlinkat(folder, name.c_str(), S_ISDIR(info.st_mode) ? AT_REMOVEDIR : 0) != 0 &&
            errno != ENOENT)
            return std::unexpected(last_file_error());
    }
    return {};
}

// ENOENT: nothing at the name; ELOOP: a link refused by O_NOFOLLOW; ENOTDIR: not a folder, or a
// path through something that is not one.
bool gone_or_other(int error) { return error == ENOENT || error == ELOOP || error == ENOTDIR; }

// The folder that holds `path`; none when it is gone or is no folder, so that nothing of ours
// can stand there.
FileResult<std::optional<Descriptor>> open_parent(const std::filesystem::path& path) {
    // A bare name has no parent path, so the current folder is opened instead.
    const std::filesystem::path parent_path =
        path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    // The parent is opened following links; only the last name is looked at without following one.
    Descriptor parent(::open(parent_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (parent.get() >= 0) return std::optional<Descriptor>(std::move(parent));
    if (gone_or_other(errno)) return std::optional<Descriptor>();
    return std::unexpected(last_file_error());
}

// Removes the empty folder `name` in `parent` while it is the folder `identity`: true when it
// went, false when something else or nothing stands there; an error (a folder not empty) leaves
// it.
FileResult<bool> remove_empty_if_own(int parent, const std::string& name,
                                     const FolderIdentity& identity,
                                     const std::function<void()>& before_last_step) {
    const auto there = identity_at(parent, name.c_str());
    if (!there) {
        if (there.error().not_found) return false;
        return std::unexpected(there.error());
    }
    // Anything other than this very folder at the name is left untouched.
    if (!there->is_folder || there->identity != identity) return false;
    // Runs after the last check and before unlinkat, so a caller can strike its record just as the
    // folder goes.
    if (before_last_step) before_last_step();
    // Fails on a folder that is not empty, so anything added after emptying keeps it.
    if (::unlinkat(parent, name.c_str(), AT_REMOVEDIR) != 0) {
        if (errno == ENOENT) return false;
        return std::unexpected(last_file_error());
    }
    return true;
}

FileResult<void> remove_own_folder_at(int parent, const std::string& name,
                                      const FolderIdentity& identity,
                                      const std::function<void()>& before_last_step) {
    // Held open, the folder stays the same folder while it is emptied, even if its name is moved
    // meanwhile.
    Descriptor folder(::openat(parent, name.c_str(), FOLDER_FLAGS));
    if (folder.get() < 0) {
        if (gone_or_other(errno)) return {};
        return std::unexpected(last_file_error());
    }
    const auto found = identity_of(folder.get());
    if (!found) return std::unexpected(found.error());
    // Another folder at the name is not ours: success, and nothing is removed.
    if (found->identity != identity) return {};
    if (auto emptied = empty_folder_at(folder.get()); !emptied) return emptied;
    // The name is looked at once more: only ever an empty folder of ours goes.
    HUB_TRY(remove_empty_if_own(parent, name, identity, before_last_step));
    return {};
}

}  // namespace

FileResult<std::vector<std::string>> names_in(int folder) {
    const int listing = ::dup(folder);
    if (listing < 0) return std::unexpected(last_file_error());
    // The duplicate shares its read position with folder, so the listing is rewound; closedir then
    // closes only the copy.
    DIR* dir = ::fdopendir(listing);
    if (dir == nullptr) {
        const FileError error = last_file_error();
        ::close(listing);
        return std::unexpected(error);
    }
    ::rewinddir(dir);
    std::vector<std::string> names;
    // readdir reports failure only through errno, so errno is cleared before each call to tell the
    // end of the listing from an error.
    errno = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
        errno = 0;
    }
    const int read_error = errno;
    ::closedir(dir);
    if (read_error != 0) return std::unexpected(file_error(read_error));
    return names;
}

FileResult<void> empty_folder(const FolderHandle& folder) {
    return empty_folder_at(folder.descriptor());
}

FileResult<void> remove_own_folder(const std::filesystem::path& path,
                                   const FolderIdentity& identity,
                                   const std::function<void()>& before_last_step) {
    const auto parent = HUB_TRY(open_parent(path));
    // No parent folder means nothing of ours can stand at path, which counts as success.
    if (!parent) return {};
    return remove_own_folder_at(parent->get(), path.filename().native(), identity,
                                before_last_step);
}

FileResult<void> remove_own_folder(const FolderHandle& parent, std::string_view name,
                                   const FolderIdentity& identity,
                                   const std::function<void()>& before_last_step) {
    // Copied into a string so that its c_str is a terminated name for openat.
    return remove_own_folder_at(parent.descriptor(), std::string(name), identity, before_last_step);
}

FileResult<bool> remove_own_empty_folder(const std::filesystem::path& path,
                                         const FolderIdentity& identity,
                                         const std::function<void()>& before_last_step) {
    const auto parent = HUB_TRY(open_parent(path));
    // As when the name is gone, false: nothing of ours stands there.
    if (!parent) return false;
    return remove_empty_if_own(parent->get(), path.filename().native(), identity, before_last_step);
}

}  // namespace hub::platform
