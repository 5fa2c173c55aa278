#pragma once
// Puts the verified Velmar factory library in place at the content folder's "velmar_factory":
// assembled beside it under a work name, compared with the plan, swapped in by renames. A library
// already there is replaced only when every file in it is one an earlier install recorded or is
// byte for byte the signed member the install places at its path.

#include <filesystem>
#include <span>
#include <string>

#include "base/hub_error.hpp"
#include "content_package/content_package.hpp"
#include "install/factory_layout.hpp"
#include "install/path_compare.hpp"
#include "platform/app_services.hpp"
#include "platform/files/file_ops.hpp"
#include "records/install_records.hpp"

namespace hub::install {

struct ContentInstallContext {
    platform::AppServices& app;
    std::filesystem::path work;
    std::string product_slug;
    std::string product_kind;
    const PathSet& previously_installed_files;
};

[[nodiscard]] Result<records::Installed> install_verified_content(
    const ContentInstallContext& context, content_package::VerifiedContent verified);

// `members` are the signed manifest's entries for the files below `work`. `ops` does the folder
// work; tests pass one that fails or meddles on cue.
[[nodiscard]] Result<records::Installed> install_content(
    platform::AppServices& app, const std::filesystem::path& work, std::string_view product_slug,
    std::string_view product_kind, std::string version, std::span<const records::Member> members,
    const PathSet& previously_installed_files,
    platform::FileOps& ops = platform::system_file_ops());

// Copies each planned file below the open `incoming` folder, never through a link.
[[nodiscard]] Status copy_factory_files(const FactoryList& plan,
                                        const platform::FolderHandle& incoming,
                                        const std::filesystem::path& content_root,
                                        platform::FileOps& ops);
[[nodiscard]] Status check_staged_factory(const std::filesystem::path& incoming,
                                          const FactoryList& plan);

}  // namespace hub::install
