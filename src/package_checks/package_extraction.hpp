#pragma once
// Extraction of a Windows plug-in package (a ZIP) into a private work folder under the package
// rules: bounded entry count and sizes, checked member names, no links, no encrypted members.

#include <cstdint>
#include <filesystem>

#include "base/hub_error.hpp"

namespace hub::package_checks {

inline constexpr std::size_t MAX_PACKAGE_ENTRIES = 4096;
inline constexpr std::uint64_t MAX_PACKAGE_FILE_BYTES = 134'217'728;
inline constexpr std::uint64_t MAX_PACKAGE_TOTAL_BYTES = 268'435'456;

// Clears and creates `workspace`, then extracts every entry into it under the package rules.
[[nodiscard]] Status extract_windows_package(const std::filesystem::path& zip,
                                             const std::filesystem::path& workspace);

}  // namespace hub::package_checks
