#pragma once
// A new file that a package check has made below a work folder through its handle
// (FolderHandle::create_new_file_below), written front to back.

#include <string_view>

#include "platform/files/descriptor.hpp"

namespace hub::platform {

// A file created for writing by this process alone; closed (without a check) when dropped.
class NewFile {
  public:
    explicit NewFile(Descriptor fd) : fd_(std::move(fd)) {}

    [[nodiscard]] FileResult<void> write(std::string_view bytes) {
        return write_all(fd_.get(), bytes);
    }
    // Closes now so that a failing close is seen.
    [[nodiscard]] FileResult<void> close();

  private:
    Descriptor fd_;
};

}  // namespace hub::platform
