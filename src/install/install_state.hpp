#pragma once
// What is installed for one product: its record as far as its files are still on disk, copies of
// its plug-ins in the machine-wide folder, and for Velmar the complete factory library.

#include <string_view>

#include "base/hub_error.hpp"
#include "package_checks/package_checks.hpp"
#include "platform/app_services.hpp"
#include "records/state_records.hpp"

namespace hub::install {

// `checks` reads the installed plug-ins' versions.
[[nodiscard]] Result<records::InstallState> product_install_state(
    platform::AppServices& app, std::string_view slug,
    const package_checks::PackageChecks& checks = package_checks::system_package_checks());

}  // namespace hub::install
