/*
 * Does folder work step by step from an open folder descriptor, so each name is looked up in a
 * folder already held rather than through a path that could change. Each FolderHandle owns one
 * descriptor opened with FOLDER_FLAGS, and its methods pass it to the *at calls. New handles come
 * only from open, create_new or the methods of a handle already open. Errors are taken from errno
 * at the call that failed.
 */
#include "platform/files/folder_handle.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/files/sized_file.hpp"

namespace hub::platform {

namespace {

// O_DIRECTORY together with O_NOFOLLOW makes opening a link, a file or anything else but a folder
// fail.
constexpr int FOLDER_FLAGS = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

FileResult<void> done_or_error(int rc) {
    if (rc != 0) return std::unexpected(last_file_error());
    return {};
}

}  // namespace

FileResult<FolderHandle> FolderHandle::open(const std::filesystem::path& path) {
    Descriptor fd(::open(path.c_str(), FOLDER_FLAGS));
    if (fd.get() < 0) return std::unexpected(last_file_error());
    return FolderHandle(std::move(fd));
}

FileResult<FolderHandle> FolderHandle::create_new(const std::filesystem::path& path) {
    // Only the last name is guarded, since the parent is opened without O_NOFOLLOW and links in it
    // are followed. For "a/b" the parent is "a" and the new folder is "b"; for "b" the parent is
    // the working folder.
    const std::filesystem::path parent_path =
        path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    Descriptor parent(::open(parent_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (parent.get() < 0) return std::unexpected(last_file_error());
    return FolderHandle(std::move(parent)).create_new_folder(path.filename().native());
}

FileResult<FolderHandle> FolderHandle::create_new_folder(std::string_view name) const {
    const std::string leaf(name);
    // mkdir never follows a link at the name: a planted one, even dangling, is "File exists".
    if (::mkdirat(fd_.get(), leaf.c_str(), 0755) != 0) return std::unexpected(last_file_error());
    Descriptor fd(::openat(fd_.get(), leaf.c_str(), FOLDER_FLAGS));
    if (fd.get() < 0) return std::unexpected(last_file_error());
    return FolderHandle(std::move(fd));
}

FileResult<FolderHandle> FolderHandle::make_folders(std::string_view relative) const {
    // A copy of the descriptor, so stepping down can replace current without closing this handle's
    // own; an empty relative returns a new handle on this same folder.
    Descriptor current(::dup(fd_.get()));
    if (current.get() < 0) return std::unexpected(last_file_error());
    while (!relative.empty()) {
        const std::size_t slash = relative.find('/');
        const std::string name(relative.substr(0, slash));
        relative =
            slash == std::string_view::npos ? std::string_view{} : relative.substr(slash + 1);
        // Empty names from repeated or trailing slashes are skipped, so "a//b/" opens a and then
        // b.
        if (name.empty()) continue;
        // An existing entry is accepted here and checked by the open below, which refuses a link
        // or a file.
        if (::mkdirat(current.get(), name.c_str(), 0755) != 0 && errno != EEXIST)
            return std::unexpected(last_file_error());
        Descriptor next(::openat(current.get(), name.c_str(), FOLDER_FLAGS));
        if (next.get() < 0) return std::unexpected(last_file_error());
        // The move assignment swaps, so the folder left behind is closed when next is destroyed at
        // the end of the step.
        current = std::move(next);
    }
    return FolderHandle(std::move(current));
}

FileResult<FolderHandle> FolderHandle::open_folder(std::string_view name) const {
    const std::string leaf(name);
    Descriptor fd(::openat(fd_.get(), leaf.c_str(), FOLDER_FLAGS));
    if (fd.get() < 0) return std::unexpected(last_file_error());
    return FolderHandle(std::move(fd));
}

FileResult<Descriptor> FolderHandle::create_new_file(std::string_view name) const {
    const std::string leaf(name);
    // O_CREAT with O_EXCL fails on any entry at the name, a dangling link included; the umask
    // still reduces 0644.
    Descriptor fd(::openat(fd_.get(), leaf.c_str(),
                           O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (fd.get() < 0) return std::unexpected(last_file_error());
    return fd;
}

std::expected<Descriptor, NewFileBelowError> FolderHandle::create_new_file_below(
    std::string_view relative) const {
    // Splits at the last slash: "x/y/z.txt" makes or opens x/y and creates z.txt there; with no
    // slash the folders part is empty and the file is made in this folder.
    const std::size_t slash = relative.rfind('/');
    const std::string_view folders =
        slash == std::string_view::npos ? std::string_view{} : relative.substr(0, slash);
    auto parent = make_folders(folders);
    if (!parent) return std::unexpected(NewFileBelowError{true, parent.error()});
    auto file = parent->create_new_file(
        slash == std::string_view::npos ? relative : relative.substr(slash + 1));
    if (!file) return std::unexpected(NewFileBelowError{false, file.error()});
    return std::move(*file);
}

FileResult<Descriptor> FolderHandle::open_regular_file(std::string_view name) const {
    return open_regular_file_at(fd_.get(), std::string(name));
}

bool FolderHandle::leads_to(std::string_view name, const Descriptor& file) const {
    const std::string leaf(name);
    struct stat open_file {};
    struct stat at_name {};
    return ::fstat(file.get(), &open_file) == 0 &&
           ::fstatat(fd_.get(), leaf.c_str(), &at_name, AT_SYMLINK_NOFOLLOW) == 0 &&
           open_file.st_dev == at_name.st_dev && open_file.st_ino == at_name.st_ino;
}

FileResult<void> FolderHandle::move_out(std::string_view name,
                                        const std::filesystem::path& to) const {
    const std::string leaf(name);
    // A relative to is resolved from the working folder, not from this one.
    return done_or_error(
        ::renameat2(fd_.get(), leaf.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE));
}

FileResult<void> FolderHandle::remove_file(std::string_view name) const {
    const std::string leaf(name);
    return done_or_error(::unlinkat(fd_.get(), leaf.c_str(), 0));
}

FileResult<void> FolderHandle::remove_empty_folder(std::string_view name) const {
    const std::string leaf(name);
    return done_or_error(::unlinkat(fd_.get(), leaf.c_str(), AT_REMOVEDIR));
}

FileResult<FolderIdentity> FolderHandle::identity() const {
    auto held = identity_of(fd_.get());
    if (!held) return std::unexpected(held.error());
    return held->identity;
}

bool FolderHandle::is_at(const std::filesystem::path& path) const {
    const auto held = identity_of(fd_.get());
    const auto there = identity_at(AT_FDCWD, path.c_str());
    // identity_at reads a link at path itself, which is never a folder, so a link to this folder
    // gives false; the whole identity, birth time and generation included, must match.
    return held && there && there->is_folder && held->identity == there->identity;
}

std::filesystem::path FolderHandle::held_path() const {
    // By process number rather than "self", so that a program started to read it (a signature
    // check) reaches the same folder.
    return "/proc/" + std::to_string(::getpid()) + "/fd/" + std::to_string(fd_.get());
}

}  // namespace hub::platform
