#pragma once
// What another program does to swap something of its own in for a work folder in one step:
// renameat2 with RENAME_EXCHANGE, after which each name holds what the other held.

#include <fcntl.h>
#include <stdio.h>

#include <filesystem>

namespace hub::install::testing {

inline bool exchange(const std::filesystem::path& a, const std::filesystem::path& b) {
    return ::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0;
}

}  // namespace hub::install::testing
