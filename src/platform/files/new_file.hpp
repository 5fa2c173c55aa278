#pragma once
// A new file that a package check creates: one that must not exist yet (a planted file or link
// there is refused, never followed).

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "platform/files/descriptor.hpp"
#include "platform/process/process_id.hpp"

namespace hub::platform {

// A file created for writing by this process alone; closed (without a check) when dropped.
class NewFile {
  public:
    // Fails when anything, a dangling link included, already sits at `path`.
    [[nodiscard]] static FileResult<NewFile> create(const std::filesystem::path& path);

    [[nodiscard]] FileResult<void> write(std::string_view bytes) {
        return write_all(fd_.get(), bytes);
    }
    // Closes now so that a failing close is seen.
    [[nodiscard]] FileResult<void> close();

  private:
    explicit NewFile(Descriptor fd) : fd_(std::move(fd)) {}
    Descriptor fd_;
};

}  // namespace hub::platform
