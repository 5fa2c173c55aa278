/*
 * Replaces fsync and fdatasync with versions that count each call atomically, then make the system
 * call directly through syscall.
 */
#include "support/storage_syncs.hpp"

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>

namespace {
std::atomic<int> syncs{0};
}  // namespace

extern "C" int fsync(int fd) {
    syncs.fetch_add(1);
    return static_cast<int>(::syscall(SYS_fsync, fd));
}

extern "C" int fdatasync(int fd) {
    syncs.fetch_add(1);
    return static_cast<int>(::syscall(SYS_fdatasync, fd));
}

namespace hub::testing {

int storage_syncs() { return syncs.load(); }

}  // namespace hub::testing
