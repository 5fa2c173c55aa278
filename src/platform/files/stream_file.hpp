#pragma once
// A file written front to back in pieces (a download arriving), forced to storage before it
// is used, and the renames and deletions around it.

#include <filesystem>
#include <string_view>

#include "platform/files/descriptor.hpp"
#include "platform/files/file_ops.hpp"
#include "platform/files/owned_file.hpp"
#include "platform/process/process_id.hpp"

namespace hub::platform {

class StreamFile {
  public:
    // Creates `path` for writing, emptying a file already there; a link there is not followed.
    static FileResult<StreamFile> create(const std::filesystem::path& path);
    StreamFile(StreamFile&& other) noexcept;
    StreamFile& operator=(StreamFile&&) = delete;
    ~StreamFile();

    FileResult<void> write(std::string_view bytes);
    // Forces everything written to storage, then closes the file.
    FileResult<void> finish();

  private:
    explicit StreamFile(Descriptor fd) : fd_(std::move(fd)) {}
    Descriptor fd_;
};

// Renames `from` to `to`, replacing a file there. `not_found` when `from` or the folder is gone.
FileResult<void> rename_file(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace hub::platform
