#pragma once
// An owned file descriptor, and the file errors of the calls made on one.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/files/owned_file.hpp"

namespace hub::platform {

class Descriptor {
  public:
    Descriptor() = default;
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor();
    Descriptor(Descriptor&& other) noexcept : fd_(other.release()) {}
    Descriptor& operator=(Descriptor&& other) noexcept;
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int get() const { return fd_; }
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    // Closes now so that a failing close is seen.
    bool close();

  private:
    int fd_ = -1;
};

// The error of the last failed system call (errno).
FileError last_file_error();
FileError file_error(int code);

// Writes all of `bytes`, going on after partial writes and interruptions.
[[nodiscard]] FileResult<void> write_all(int fd, std::string_view bytes);

// Reads what comes next, at most `out.size()` bytes, going on after interruptions: the count
// read, 0 at the end of the file.
[[nodiscard]] FileResult<std::size_t> read_some(int fd, std::span<char> out);
// Reads on from the current offset until the end of the file or until `limit` bytes are read.
[[nodiscard]] FileResult<std::string> read_up_to(int fd, std::size_t limit);

// Reads exactly `size` bytes at `offset` into `out`; false on an error or an early end.
bool read_exact_at(int fd, std::uint64_t offset, std::size_t size, std::string& out);
// Fills all of `out` from `offset`; false on an error or an early end.
bool read_exact_at(int fd, std::uint64_t offset, std::span<char> out);

}  // namespace hub::platform
