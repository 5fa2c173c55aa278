/*
 * Defines open, open64, openat, fopen and fopen64 in this binary; each checks the armed path and
 * then passes the call to the next definition found by dlsym. Arming keeps the caller's pointer,
 * not a copy, and the first open whose path text equals it disarms atomically, so one arming
 * affects one open. That open unlinks whatever stands at the path and makes a FIFO there with mode
 * 0600 before the real open runs.
 */
#include "support/pipe_at_open.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdarg>
#include <cstring>

#include "support/next_definition.hpp"

using OpenFunction = int(const char*, int, ...);
using OpenAtFunction = int(int, const char*, int, ...);
using FopenFunction = FILE*(const char*, const char*);

namespace hub::testing {
namespace {

// Null means unarmed.
std::atomic<const char*> ARMED_PATH{nullptr};

void pipe_if_armed(const char* path) {
    const char* armed = ARMED_PATH.load();
    if (armed == nullptr || path == nullptr || std::strcmp(armed, path) != 0) return;
    // Only one thread racing on the same path can clear the arm and make the pipe; the others open
    // as usual.
    if (!ARMED_PATH.compare_exchange_strong(armed, nullptr)) return;
    ::unlink(path);
    ::mkfifo(path, 0600);
}

int open_with_mode(OpenFunction* real, const char* path, int flags, std::va_list& rest) {
    mode_t mode = 0;
    // The mode argument is passed only when the flags need one, such as with O_CREAT; reading it
    // otherwise would take a value that was never passed.
    if (__OPEN_NEEDS_MODE(flags)) mode = va_arg(rest, mode_t);
    pipe_if_armed(path);
    return real(path, flags, mode);
}

}  // namespace

// Replaces any arming that has not fired yet.
void put_pipe_at_next_open(const std::filesystem::path& path) { ARMED_PATH = path.c_str(); }

}  // namespace hub::testing

extern "C" int open(const char* path, int flags, ...) {
    std::va_list rest;
    va_start(rest, flags);
    // Looked up once, on the first call.
    static OpenFunction* const real = hub::testing::next_definition<OpenFunction>("open");
    const int fd = hub::testing::open_with_mode(real, path, flags, rest);
    va_end(rest);
    return fd;
}

extern "C" int open64(const char* path, int flags, ...) {
    std::va_list rest;
    va_start(rest, flags);
    static OpenFunction* const real = hub::testing::next_definition<OpenFunction>("open64");
    const int fd = hub::testing::open_with_mode(real, path, flags, rest);
    va_end(rest);
    return fd;
}

extern "C" FILE* fopen(const char* path, const char* mode) {
    hub::testing::pipe_if_armed(path);
    static FopenFunction* const real = hub::testing::next_definition<FopenFunction>("fopen");
    return real(path, mode);
}

extern "C" FILE* fopen64(const char* path, const char* mode) {
    hub::testing::pipe_if_armed(path);
    static FopenFunction* const real = hub::testing::next_definition<FopenFunction>("fopen64");
    return real(path, mode);
}

extern "C" int openat(int folder, const char* path, int flags, ...) {
    std::va_list rest;
    va_start(rest, flags);
    mode_t mode = 0;
    if (__OPEN_NEEDS_MODE(flags)) mode = va_arg(rest, mode_t);
    va_end(rest);
    hub::testing::pipe_if_armed(path);
    static OpenAtFunction* const real = hub::testing::next_definition<OpenAtFunction>("openat");
    return real(folder, path, flags, mode);
}
