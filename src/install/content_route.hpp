#pragma once
// The content route of an install and of a download check: the signed content package of the
// factory library. The content installer implements these two; the install commands only
// dispatch to them.

#include <filesystem>
#include <string>
#include <string_view>

#include "base/hub_error.hpp"
#include "install/path_compare.hpp"
#include "package_checks/authenticode_signer.hpp"
#include "platform/app_services.hpp"
#include "platform/files/work_folder.hpp"
#include "records/install_records.hpp"

namespace hub::install {

// A content package that passed every check: its manifest's version and the signer of its signed
// manifest document.
struct CheckedContent {
    std::string version;
    package_checks::AuthenticodeSigner signer;
};

// Checks the staged content package at `staged` for `content_slug` without keeping its payload
// (verify_content_package with no workspace).
[[nodiscard]] Result<CheckedContent> check_content_download(const std::filesystem::path& staged,
                                                            std::string_view content_slug);

// Checks the staged package again with its verified payload moved to the first free name of
// `workspace`, then installs it (verify_content_package, then install_verified_content). The
// payload's work folder is removed when the install ends.
[[nodiscard]] Result<records::Installed> install_content_download(
    platform::AppServices& app, const std::filesystem::path& staged,
    const platform::WorkName& workspace, std::string_view slug, std::string_view kind,
    const PathSet& previously_installed_files);

}  // namespace hub::install
