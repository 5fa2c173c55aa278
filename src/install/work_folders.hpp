#pragma once
// Names of the install work folders: "open-{pid}-{n}" in the download folder, numbered by
// INSTALL_FOLDER_COUNTER, which the factory library's incoming and previous folders share.

#include <atomic>
#include <cstdint>
#include <filesystem>

namespace hub::install {

inline std::atomic<std::uint64_t> INSTALL_FOLDER_COUNTER{0};

// The next value of INSTALL_FOLDER_COUNTER; distinct for concurrent callers.
std::uint64_t next_install_folder_number();

// `folder` joined with "open-{pid}-{n}" for the next counter value.
std::filesystem::path install_workspace(const std::filesystem::path& folder);

}  // namespace hub::install
