#pragma once
// The id of this process, which names the program's temporary files and work folders.

#include <cstdint>

namespace hub::platform {

std::uint32_t current_process_id();

}  // namespace hub::platform
