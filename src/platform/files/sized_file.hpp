#pragma once
// A file opened once to be read whole: what is judged (its kind, and its size where one is
// expected) is the very file that is then read, never the name looked at a second time.

#include <cstdint>
#include <filesystem>
#include <optional>

#include "platform/files/descriptor.hpp"
#include "platform/files/owned_file.hpp"

namespace hub::platform {

// Opens `name`, relative to the open folder `folder` (or as a path when `folder` is the current
// folder's marker), for reading without following a link at its last component and without
// waiting (a pipe or a device there answers at once), then looks at what was opened: it must be a
// regular file, of exactly `size` bytes when a size is given. Components before the last are
// followed, so a path through a held folder ("/proc/self/fd/{n}/…") works.
[[nodiscard]] FileResult<Descriptor> open_regular_file_at(
    int folder, const std::filesystem::path& name,
    std::optional<std::uint64_t> size = std::nullopt);

// The same for a path.
[[nodiscard]] FileResult<Descriptor> open_regular_file_of_size(const std::filesystem::path& path,
                                                               std::uint64_t size);

}  // namespace hub::platform
