#pragma once
// The blocking work of the install commands, and the two checks the download commands borrow.
// Every function here blocks and runs on the runtime's blocking pool. `checks` are the package
// checks the installer runs; tests pass a stand-in.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/hub_error.hpp"
#include "package_checks/authenticode_signer.hpp"
#include "package_checks/package_checks.hpp"
#include "platform/app_services.hpp"
#include "records/install_records.hpp"
#include "records/state_records.hpp"

namespace hub::install {

// install_product: under INSTALL_LOCK, installs the staged package and records it.
[[nodiscard]] Result<records::Installed> install_request_task(
    platform::AppServices& app, std::string_view slug, std::string_view kind,
    std::string_view sha256,
    const package_checks::PackageChecks& checks = package_checks::system_package_checks());
// uninstall_product: under INSTALL_LOCK.
[[nodiscard]] Status uninstall_task(
    platform::AppServices& app, std::string_view slug,
    const package_checks::PackageChecks& checks = package_checks::system_package_checks());
[[nodiscard]] Result<records::InstallState> install_state_task(
    platform::AppServices& app, std::string_view slug,
    const package_checks::PackageChecks& checks = package_checks::system_package_checks());
[[nodiscard]] Result<records::ProductUpdateState> update_state_task(
    platform::AppServices& app, std::string_view slug, const std::optional<std::string>& latest,
    const package_checks::PackageChecks& checks = package_checks::system_package_checks());

// Checks the staged "{sha256}.zip" in the download folder and hands it to the plug-in or the
// content installer; removes its "open-{pid}-{n}" workspace whatever the outcome.
[[nodiscard]] Result<records::Installed> install_staged_download(
    platform::AppServices& app, std::string_view slug, std::string_view kind,
    std::string_view sha256,
    const package_checks::PackageChecks& checks = package_checks::system_package_checks());

// The check of a freshly staged download. A content package must carry `expected_version` in its
// signed manifest. Takes no lock.
[[nodiscard]] Result<package_checks::AuthenticodeSigner> verify_staged_download_task(
    const std::filesystem::path& path, std::string_view content_slug,
    std::string_view expected_version, bool content,
    const package_checks::PackageChecks& checks = package_checks::system_package_checks());

// The complete factory library installed for `slug` (only "velmar" has one). Takes no lock.
[[nodiscard]] Result<std::optional<records::Installed>> factory_library_task(
    platform::AppServices& app, std::string_view slug,
    const package_checks::PackageChecks& checks = package_checks::system_package_checks());

}  // namespace hub::install
