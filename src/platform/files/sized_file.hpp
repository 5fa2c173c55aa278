#pragma once
// A file that must hold a known number of bytes, opened once to be read whole: what is judged
// (kind and size) is the very file that is then read, never the name looked at a second time.

#include <cstdint>
#include <filesystem>

#include "platform/files/descriptor.hpp"
#include "platform/files/owned_file.hpp"

namespace hub::platform {

// Opens `path` for reading without following a link at its last component and without waiting
// (a pipe or a device there answers at once), then looks at what was opened: it must be a
// regular file of exactly `size` bytes. Components before the last are followed, so a path
// through a held folder ("/proc/self/fd/{n}/…") works.
[[nodiscard]] FileResult<Descriptor> open_regular_file_of_size(const std::filesystem::path& path,
                                                               std::uint64_t size);

}  // namespace hub::platform
