#pragma once
// The plug-in installer: puts the VST3 bundle of a checked package into the plug-in folder. It
// never replaces a bundle it cannot show to be the same publisher's, assembles the new bundle
// beside the destination and swaps it in by moves, and moves the old bundle back when the swap
// fails.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/hub_error.hpp"
#include "install/path_compare.hpp"
#include "package_checks/package_checks.hpp"
#include "platform/app_services.hpp"
#include "platform/files/file_ops.hpp"
#include "platform/files/work_folder.hpp"
#include "records/install_records.hpp"

namespace hub::install {

inline constexpr std::size_t MIN_BUNDLE_NAME_BYTES = 5;
inline constexpr std::size_t MAX_BUNDLE_NAME_BYTES = 64;
inline constexpr std::string_view DEFAULT_VERSION = "unknown";

struct PlannedBundle {
    std::filesystem::path source;  // the bundle folder inside the work folder
    std::string name;
    std::string signer;
    std::filesystem::path folder;  // the plug-in folder in effect
    std::filesystem::path destination;
    records::BundleFormat format = records::BundleFormat::Vst3;
};

// Extracts `package` into the work folder `work` (which the caller holds), checks the bundle
// again, and installs it into the plug-in folder in effect. `product_kind` and
// `previously_installed_files` are not used by plug-ins. `checks` extracts the package and judges
// the bundle.
[[nodiscard]] Result<records::Installed> install_plugin_package(
    platform::AppServices& app, const std::filesystem::path& package,
    const platform::WorkFolder& work, std::string_view product_slug, std::string_view product_kind,
    const PathSet& previously_installed_files, platform::FileOps& ops = platform::system_file_ops(),
    const package_checks::PackageChecks& checks = package_checks::system_package_checks());

// The plan for `bundle`: its name under the name rules, its signer, and a destination that is
// free or holds the same signer's bundle.
[[nodiscard]] Result<PlannedBundle> plan_bundle(const std::filesystem::path& bundle,
                                                const std::filesystem::path& plugin_folder,
                                                const package_checks::PackageChecks& checks);

// Assembles the bundle as ".{name}.incoming", moves an old bundle aside to ".{name}.outgoing",
// moves the new one in and deletes the old one; puts the old one back when the last move fails.
[[nodiscard]] Status swap_bundle_into_place(const PlannedBundle& plan, platform::FileOps& ops,
                                            const package_checks::PackageChecks& checks);

bool valid_bundle_name(std::string_view name);

// Folders directly in `folder` whose extension is exactly "vst3"; links are skipped.
std::vector<std::filesystem::path> find_plugin_bundles(const std::filesystem::path& folder);

// Copies a folder tree file by file below the open `target`, never through a link there; a link
// anywhere in `source` ends the copy.
[[nodiscard]] platform::FileResult<void> copy_bundle_into_place(
    const std::filesystem::path& source, const platform::FolderHandle& target,
    platform::FileOps& ops);

}  // namespace hub::install
