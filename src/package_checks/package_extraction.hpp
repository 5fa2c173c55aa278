#pragma once
// Extraction of a Windows plug-in package (a ZIP) into a private work folder under the package
// rules: bounded entry count and sizes, checked member names, no links, no encrypted members.

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "base/hub_error.hpp"

namespace hub::package_checks {

inline constexpr std::size_t MAX_PACKAGE_ENTRIES = 4096;
inline constexpr std::uint64_t MAX_PACKAGE_FILE_BYTES = 134'217'728;
inline constexpr std::uint64_t MAX_PACKAGE_TOTAL_BYTES = 268'435'456;

// The error of a package workspace that cannot be made, around the system's text.
[[nodiscard]] HubError workspace_not_created(std::string_view cause);

// Extracts every entry into `workspace` under the package rules. A folder already there (a work
// folder its caller made and recorded) is emptied and kept; anything else there is removed and a
// folder made. A refused or failed extraction leaves the workspace empty, or absent when it was
// made here.
[[nodiscard]] Status extract_windows_package(const std::filesystem::path& zip,
                                             const std::filesystem::path& workspace);

}  // namespace hub::package_checks
