#pragma once
// Plain file descriptors for the file code of this folder: ownership, the last system error
// as a FileError, and writes that either take every byte or fail.

#include <unistd.h>

#include <string_view>

#include "platform/files/owned_file.hpp"

namespace hub::platform {

class Descriptor {
  public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    // Closes now so that a failing close is seen.
    bool close() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

  private:
    int fd_;
};

// errno as the system describes it; `not_found` for ENOENT.
FileError last_error();

// Writes every byte, retrying after interruptions; a write that accepts nothing is an error.
FileResult<void> write_all(int fd, std::string_view bytes);

}  // namespace hub::platform
