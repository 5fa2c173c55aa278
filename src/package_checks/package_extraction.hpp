#pragma once
// Extraction of a Windows plug-in package (a ZIP) into a private work folder under the package
// rules: bounded entry count and sizes, checked member names, no links, no encrypted members.

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "base/hub_error.hpp"
#include "platform/files/folder_handle.hpp"

namespace hub::package_checks {

inline constexpr std::size_t MAX_PACKAGE_ENTRIES = 4096;
inline constexpr std::uint64_t MAX_PACKAGE_FILE_BYTES = 134'217'728;
inline constexpr std::uint64_t MAX_PACKAGE_TOTAL_BYTES = 268'435'456;

// The error of a package workspace that cannot be made, around the system's text.
[[nodiscard]] HubError workspace_not_created(std::string_view cause);

// Extracts every entry into the open, empty folder `workspace` under the package rules, through
// that handle only: whatever is done to the folder's name meanwhile, nothing is written anywhere
// else and nothing else is emptied. A refused or failed extraction leaves the folder empty.
[[nodiscard]] Status extract_windows_package(const std::filesystem::path& zip,
                                             const platform::FolderHandle& workspace);

// Makes `workspace` as a new folder (anything already there is an error, left as it is) and
// extracts into it; a refused or failed extraction removes it again.
[[nodiscard]] Status extract_windows_package(const std::filesystem::path& zip,
                                             const std::filesystem::path& workspace);

}  // namespace hub::package_checks
