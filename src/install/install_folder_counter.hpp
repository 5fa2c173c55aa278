#pragma once
// Numbers the install workspaces and the factory library's incoming and previous folders of this
// process, so that no two of them ever share a name.

#include <atomic>
#include <cstdint>

namespace hub::install {

inline std::atomic<std::uint64_t> INSTALL_FOLDER_COUNTER{0};

}  // namespace hub::install
