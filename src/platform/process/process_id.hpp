#pragma once
// The id of this process, which names the program's temporary files and work folders, and
// whether a process id named in such a name still belongs to a running copy of this program.

#include <cstdint>

namespace hub::platform {

std::uint32_t current_process_id();

// True when `pid` runs the same executable as this process, or when that cannot be told (a
// process of another user); false when no such process runs or it runs another program.
bool runs_this_program(std::uint32_t pid);

}  // namespace hub::platform
