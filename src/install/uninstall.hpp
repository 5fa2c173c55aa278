#pragma once
// Uninstall: removes what installed.json lists for one product, and nothing else. A plug-in
// bundle goes only while its module is still signed by the signer recorded at install time; a
// content file only when it lies inside the product's folder with no link on the way.

#include <filesystem>
#include <string_view>
#include <vector>

#include "base/hub_error.hpp"
#include "package_checks/package_checks.hpp"
#include "platform/app_services.hpp"
#include "platform/files/file_ops.hpp"

namespace hub::install {

// Runs inside INSTALL_LOCK. What could not or may not be removed is reported in one internal
// error after installed.json has been brought up to date. Content files are deleted through
// folders opened one by one without following a link; `ops` deletes them (tests meddle there).
// `checks` tells whether a bundle is still the one recorded.
[[nodiscard]] Status remove_installed_product(
    platform::AppServices& app, std::string_view slug,
    platform::FileOps& ops = platform::system_file_ops(),
    const package_checks::PackageChecks& checks = package_checks::system_package_checks());

// Drops every entry equal as paths to the one just before it.
void dedup_paths(std::vector<std::filesystem::path>& list);

}  // namespace hub::install
