#pragma once
// The blocking work of the install commands, and the two checks the download commands borrow.
// Every function here blocks and runs on the runtime's blocking pool.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/hub_error.hpp"
#include "install/authenticode.hpp"
#include "platform/app_services.hpp"
#include "records/install_records.hpp"
#include "records/state_records.hpp"

namespace hub::install {

// install_product: under INSTALL_LOCK, installs the staged package and records it.
Result<records::Installed> install_request_task(platform::AppServices& app, std::string_view slug,
                                                std::string_view kind, std::string_view sha256);
// uninstall_product: under INSTALL_LOCK.
Status uninstall_task(platform::AppServices& app, std::string_view slug);
Result<records::InstallState> install_state_task(platform::AppServices& app, std::string_view slug);
Result<records::ProductUpdateState> update_state_task(platform::AppServices& app,
                                                      std::string_view slug,
                                                      const std::optional<std::string>& latest);

// Checks the staged "{sha256}.zip" in the download folder and hands it to the plug-in or the
// content installer; removes its "open-{pid}-{n}" workspace whatever the outcome.
Result<records::Installed> install_staged_download(platform::AppServices& app,
                                                   std::string_view slug, std::string_view kind,
                                                   std::string_view sha256);

// The check of a freshly staged download. A content package must carry `expected_version` in its
// signed manifest. Takes no lock.
Result<AuthenticodeSigner> verify_staged_download_task(const std::filesystem::path& path,
                                                       std::string_view content_slug,
                                                       std::string_view expected_version,
                                                       bool content);

// The complete factory library installed for `slug` (only "velmar" has one). Takes no lock.
Result<std::optional<records::Installed>> factory_library_task(platform::AppServices& app,
                                                               std::string_view slug);

}  // namespace hub::install
