#pragma once
// The checks the installer runs on a Windows plug-in package and on installed bundles, as one
// interface passed to it (as the file operations are): the system's checks by default, a stand-in
// that reads bundles laid out by hand in the installer's tests.

#include <filesystem>
#include <optional>
#include <string>

#include "base/hub_error.hpp"
#include "package_checks/authenticode_signer.hpp"
#include "package_checks/bundle_layout.hpp"
#include "platform/files/file_ops.hpp"
#include "platform/files/folder_handle.hpp"

namespace hub::package_checks {

class PackageChecks {
  public:
    virtual ~PackageChecks() = default;

    // Extracts every entry of `zip` into the open, empty folder `workspace`, through that handle.
    [[nodiscard]] virtual Status extract_windows_package(
        const std::filesystem::path& zip, const platform::FolderHandle& workspace) const = 0;
    // The one bundle in an extracted package and its module.
    [[nodiscard]] virtual Result<InspectedPackage> inspect_windows_package(
        const std::filesystem::path& workspace) const = 0;
    // The module path of a bundle in the standard layout with no other executable code.
    [[nodiscard]] virtual Result<std::filesystem::path> check_vst3_bundle(
        const std::filesystem::path& bundle) const = 0;
    // The signer of `path`, when it carries a valid signature of the expected publisher.
    [[nodiscard]] virtual Result<AuthenticodeSigner> verify_authenticode(
        const std::filesystem::path& path) const = 0;
    // "major.minor.patch" from a module's ProductVersion; absent on any problem.
    virtual std::optional<std::string> read_module_version(
        const std::filesystem::path& module) const = 0;

    // Blocking. Extracts into a ".verify-{pid}-{n}" folder beside the ZIP (made through `ops`),
    // inspects and verifies the module, and removes the work folder whatever the outcome.
    [[nodiscard]] Result<AuthenticodeSigner> check_windows_package(
        const std::filesystem::path& zip,
        platform::FileOps& ops = platform::system_file_ops()) const;

    // "major.minor.patch" from the bundle module's ProductVersion; absent on any problem.
    std::optional<std::string> read_product_version(const std::filesystem::path& bundle) const;

    // The subject of the bundle module's signer; absent when the bundle's layout or its module's
    // signature is refused. A check that could not run says nothing about the bundle: it is an
    // internal error, never an absent signer.
    [[nodiscard]] Result<std::optional<std::string>> bundle_signer(
        const std::filesystem::path& bundle) const;
};

// The real checks: extraction under the package rules, the bundle layout, the signature verdict.
const PackageChecks& system_package_checks();

}  // namespace hub::package_checks
