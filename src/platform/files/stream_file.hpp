#pragma once
// A file written front to back in pieces (a download arriving), forced to storage before it
// is used, and the rename that puts it in place (deletion: file_ops.hpp).

#include <cstdint>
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
    [[nodiscard]] static FileResult<StreamFile> create(const std::filesystem::path& path);
    StreamFile(StreamFile&& other) noexcept;
    StreamFile& operator=(StreamFile&&) = delete;
    ~StreamFile();

    // Writes every byte. Storage writeback of what is written starts as the file grows, so
    // that finish() does not wait for the whole file at once.
    [[nodiscard]] FileResult<void> write(std::string_view bytes);
    // Forces everything written to storage, then closes the file.
    [[nodiscard]] FileResult<void> finish();

  private:
    explicit StreamFile(Descriptor fd) : fd_(std::move(fd)) {}
    Descriptor fd_;
    std::uint64_t written_ = 0;
    std::uint64_t flushed_ = 0;
};

// Renames `from` to `to`, replacing a file there. `not_found` when `from` or the folder is gone.
[[nodiscard]] FileResult<void> rename_file(const std::filesystem::path& from,
                                           const std::filesystem::path& to);

}  // namespace hub::platform
