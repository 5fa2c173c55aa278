#pragma once
// What downloads ask of the install subsystem: the check of a staged package and the factory
// library already installed, each run on the blocking pool.

#include <asio/awaitable.hpp>
#include <filesystem>
#include <optional>
#include <string>

#include "base/hub_error.hpp"
#include "package_checks/authenticode_signer.hpp"
#include "platform/app_services.hpp"
#include "records/install_records.hpp"
#include "runtime/blocking_pool.hpp"

namespace hub::download {

// The signer of a staged package that passed its checks: a plug-in package, or with `factory`
// the signed content package of `slug` at `version`. A refusal of the package is kind untrusted.
asio::awaitable<Result<package_checks::AuthenticodeSigner>> verify_staged(
    runtime::BlockingPool& blocking, const std::filesystem::path& staged, const std::string& slug,
    const std::string& version, bool factory);

// The complete installed factory library of `product_slug`, if any.
asio::awaitable<Result<std::optional<records::Installed>>> installed_factory_library(
    platform::AppServices& app, runtime::BlockingPool& blocking, const std::string& product_slug);

}  // namespace hub::download
