/*
 * Reads, with statx and never following a link, the identity of an open folder or of what stands
 * at a name, and adds the inode generation where the descriptor can be asked for it.
 */
#include "platform/files/folder_identity.hpp"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>

#include "platform/files/descriptor.hpp"

namespace hub::platform {

namespace {

constexpr unsigned WANTED = STATX_TYPE | STATX_INO | STATX_BTIME;

FileResult<EntryIdentity> read_identity(int folder, const char* name, int flags) {
    struct statx info {};
    if (::statx(folder, name, flags | AT_SYMLINK_NOFOLLOW | AT_STATX_SYNC_AS_STAT, WANTED, &info) !=
        0)
        return std::unexpected(last_file_error());
    EntryIdentity entry;
    // Joins major and minor into one number: major 8 and minor 1 give 8 << 32 | 1, that is
    // 34359738369.
    entry.identity.device = (static_cast<std::uint64_t>(info.stx_dev_major) << 32) |
                            static_cast<std::uint64_t>(info.stx_dev_minor);
    entry.identity.inode = info.stx_ino;
    // The birth time is kept only when statx reports it as filled in.
    if ((info.stx_mask & STATX_BTIME) != 0)
        entry.identity.birth = BirthTime{info.stx_btime.tv_sec, info.stx_btime.tv_nsec};
    entry.is_folder = S_ISDIR(info.stx_mode);
    return entry;
}

// The generation of the inode open as `fd`, where the file system tells it.
std::optional<std::uint32_t> generation_of(int fd) {
    int generation = 0;
    if (::ioctl(fd, FS_IOC_GETVERSION, &generation) != 0) return std::nullopt;
    return static_cast<std::uint32_t>(generation);
}

}  // namespace

FileResult<EntryIdentity> identity_of(int fd) {
    auto entry = read_identity(fd, "", AT_EMPTY_PATH);
    if (entry) entry->identity.generation = generation_of(fd);
    return entry;
}

FileResult<EntryIdentity> identity_at(int folder, const char* name) {
    // Never blocking, never following a link: anything but a folder fails to open this way.
    const Descriptor opened(
        ::openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (opened.get() >= 0) return identity_of(opened.get());
    // Anything that did not open as a folder, including a folder this process may not open, is
    // read by name and gets no generation.
    return read_identity(folder, name, 0);
}

}  // namespace hub::platform
