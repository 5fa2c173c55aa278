#pragma once
// A Windows plug-in package: a ZIP holding exactly one VST3 bundle, extracted safely into a
// private work folder and proven to hold one module signed by the expected publisher.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/hub_error.hpp"
#include "install/authenticode.hpp"

namespace hub::install {

inline constexpr std::size_t MAX_PACKAGE_ENTRIES = 4096;
inline constexpr std::uint64_t MAX_PACKAGE_FILE_BYTES = 134'217'728;
inline constexpr std::uint64_t MAX_PACKAGE_TOTAL_BYTES = 268'435'456;
inline constexpr unsigned MAX_BUNDLE_WALK_DEPTH = 8;

struct InspectedPackage {
    std::filesystem::path bundle;
    std::filesystem::path module;
};

// Blocking. Extracts into a ".verify-{pid}-{n}" folder beside the ZIP, inspects and verifies
// the module, and removes the work folder whatever the outcome.
Result<AuthenticodeSigner> check_windows_package(const std::filesystem::path& zip);

// Clears and creates `workspace`, then extracts every entry into it under the package rules.
Status extract_windows_package(const std::filesystem::path& zip,
                               const std::filesystem::path& workspace);

// The one bundle in an extracted package and its module.
Result<InspectedPackage> inspect_windows_package(const std::filesystem::path& workspace);

// The module path of a bundle in the standard layout with no other executable code.
Result<std::filesystem::path> check_vst3_bundle(const std::filesystem::path& bundle);

// Appends every file below `folder` whose extension is vst3, exe or dll (any ASCII case).
Status collect_bundle_executables(const std::filesystem::path& folder, unsigned depth,
                                  std::vector<std::filesystem::path>& list);

}  // namespace hub::install
