#pragma once
// The layout of an extracted Windows plug-in package: exactly one VST3 bundle, holding one module
// in the standard place and no other executable code.

#include <filesystem>
#include <vector>

#include "base/hub_error.hpp"

namespace hub::package_checks {

inline constexpr unsigned MAX_BUNDLE_WALK_DEPTH = 8;

struct InspectedPackage {
    std::filesystem::path bundle;
    std::filesystem::path module;
};

// The one bundle in an extracted package and its module.
[[nodiscard]] Result<InspectedPackage> inspect_windows_package(
    const std::filesystem::path& workspace);

// The module path of a bundle in the standard layout with no other executable code.
[[nodiscard]] Result<std::filesystem::path> check_vst3_bundle(const std::filesystem::path& bundle);

// Appends every file below `folder` whose extension is vst3, exe or dll (any ASCII case).
[[nodiscard]] Status collect_bundle_executables(const std::filesystem::path& folder, unsigned depth,
                                                std::vector<std::filesystem::path>& list);

}  // namespace hub::package_checks
