#include "platform/files/folder_identity.hpp"

#include <fcntl.h>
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
    entry.identity.device = (static_cast<std::uint64_t>(info.stx_dev_major) << 32) |
                            static_cast<std::uint64_t>(info.stx_dev_minor);
    entry.identity.inode = info.stx_ino;
    if ((info.stx_mask & STATX_BTIME) != 0)
        entry.identity.birth = BirthTime{info.stx_btime.tv_sec, info.stx_btime.tv_nsec};
    entry.is_folder = S_ISDIR(info.stx_mode);
    return entry;
}

}  // namespace

FileResult<EntryIdentity> identity_of(int fd) { return read_identity(fd, "", AT_EMPTY_PATH); }

FileResult<EntryIdentity> identity_at(int folder, const char* name) {
    return read_identity(folder, name, 0);
}

}  // namespace hub::platform
