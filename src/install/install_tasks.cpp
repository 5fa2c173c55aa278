/*
 * Runs the blocking work of the install commands: install and uninstall go through INSTALL_LOCK,
 * while the state, update, verification and factory-library queries read without it. An install
 * first checks the slug and the SHA-256 text and finds the zip that hash names in the staging
 * folder. It then checks the package (content by kind, plug-ins by the Windows package check) and
 * collects the files that earlier records list for the product. Finally it hands a numbered
 * workspace to the content or plug-in installer, and the caller records the result in
 * installed.json. The update state compares the installed version with the latest one it is given.
 */
#include "install/install_tasks.hpp"

#include <system_error>

#include "base/product_slug.hpp"
#include "base/sha256_hex.hpp"
#include "base/try.hpp"
#include "install/content_route.hpp"
#include "install/factory_library.hpp"
#include "install/install_lock.hpp"
#include "install/install_state.hpp"
#include "install/installed_record.hpp"
#include "install/plugin_installer.hpp"
#include "install/previous_files.hpp"
#include "install/previous_library_notice.hpp"
#include "install/uninstall.hpp"
#include "install/version_compare.hpp"
#include "install/work_folders.hpp"
#include "package_checks/package_extraction.hpp"
#include "platform/files/work_folder.hpp"
#include "platform/files/work_journal.hpp"
#include "preferences/folders.hpp"

namespace hub::install {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view BAD_SLUG = "that product cannot be installed";
constexpr std::string_view BAD_SHA256 = "not a staged file";
constexpr std::string_view STAGED_FILE_GONE = "that download is no longer on this computer";
constexpr std::string_view UNEXPECTED_FACTORY_KIND = "Unexpected factory product kind.";
constexpr std::string_view VERSION_MISMATCH =
    "The signed library version does not match the requested release.";

}  // namespace

Result<records::Installed> install_staged_download(platform::AppServices& app,
                                                   std::string_view slug, std::string_view kind,
                                                   std::string_view sha256,
                                                   const package_checks::PackageChecks& checks) {
    // Both texts are checked before the hash is joined into a path; a failure of either is an
    // internal error, not an untrusted one.
    if (!is_product_slug(slug)) return std::unexpected(internal_error(std::string(BAD_SLUG)));
    if (!is_sha256_hex(sha256)) return std::unexpected(internal_error(std::string(BAD_SHA256)));
    const fs::path staged =
        HUB_TRY(preferences::ensure_staging_folder(app)) / (std::string(sha256) + ".zip");
    std::error_code error;
    // A staged file that is missing, unreadable or not a regular file is reported the same way, as
    // gone.
    if (!fs::is_regular_file(staged, error))
        return std::unexpected(internal_error(std::string(STAGED_FILE_GONE)));

    // Content is chosen by slug alone, and its kind must then be the factory product kind. A
    // plug-in package instead passes the Windows package check before installed.json is read.
    const bool content = slug == package_checks::FACTORY_CONTENT_SLUG;
    if (content) {
        if (kind != package_checks::FACTORY_PRODUCT_KIND)
            return std::unexpected(hub_error(ErrorKind::Untrusted, UNEXPECTED_FACTORY_KIND));
    } else {
        HUB_TRY(checks.check_windows_package(staged));
    }

    const auto list = HUB_TRY(read_installed_record(app));
    // The files the product's earlier records list are passed to either installer as its previous
    // files.
    const PathSet previous = previously_installed_files(list, slug);
    // The staging folder is also the parent of the workspace, which is numbered from
    // INSTALL_FOLDER_COUNTER so that no two workspaces of the process share a name.
    const fs::path downloads = HUB_TRY(preferences::ensure_staging_folder(app));
    // The content check makes the workspace itself, as its verified payload.
    if (content)
        return install_content_download(
            app, staged,
            platform::WorkName{downloads, INSTALL_WORKSPACE_PREFIX, &INSTALL_FOLDER_COUNTER}, slug,
            kind, previous);
    auto workspace = platform::WorkFolder::create_in(downloads, INSTALL_WORKSPACE_PREFIX,
                                                     INSTALL_FOLDER_COUNTER);
    // A workspace that cannot be made fails the install before any file is placed.
    if (!workspace)
        return std::unexpected(
            package_checks::workspace_not_created(workspace.error().description));
    return install_plugin_package(app, staged, *workspace, slug, kind, previous,
                                  platform::system_file_ops(), checks);
}

Result<records::Installed> install_request_task(platform::AppServices& app, std::string_view slug,
                                                std::string_view kind, std::string_view sha256,
                                                const package_checks::PackageChecks& checks) {
    // Leftover work folders are cleared under the lock, before the staged download is read; each
    // folder the call reports as kept is announced as a kept previous library.
    return INSTALL_LOCK.run_holding([&]() -> Result<records::Installed> {
        for (const fs::path& kept : platform::remove_abandoned_work_folders())
            say_previous_library_kept(kept);
        const auto installed = HUB_TRY(install_staged_download(app, slug, kind, sha256, checks));
        // The record is written only after the install succeeds and while the lock is still held,
        // so two installs cannot interleave their read and rewrite of installed.json.
        HUB_TRY(record_install(app, installed));
        return installed;
    });
}

Status uninstall_task(platform::AppServices& app, std::string_view slug,
                      const package_checks::PackageChecks& checks) {
    return INSTALL_LOCK.run_holding(
        [&] { return remove_installed_product(app, slug, platform::system_file_ops(), checks); });
}

Result<records::InstallState> install_state_task(platform::AppServices& app, std::string_view slug,
                                                 const package_checks::PackageChecks& checks) {
    // Takes no lock, so it may see the files of an install that is still running.
    return product_install_state(app, slug, checks);
}

Result<records::ProductUpdateState> update_state_task(platform::AppServices& app,
                                                      std::string_view slug,
                                                      const std::optional<std::string>& latest,
                                                      const package_checks::PackageChecks& checks) {
    const auto state = HUB_TRY(product_install_state(app, slug, checks));
    records::ProductUpdateState update;
    update.product_slug = std::string(slug);
    // A product with no surviving record leaves installed_version empty, and compare_versions
    // decides the status from that.
    if (state.installed) update.installed_version = state.installed->version;
    update.latest_version = latest;
    update.status = compare_versions(update.installed_version, latest);
    return update;
}

Result<package_checks::AuthenticodeSigner> verify_staged_download_task(
    const fs::path& path, std::string_view content_slug, std::string_view expected_version,
    bool content, const package_checks::PackageChecks& checks) {
    // A plug-in is checked only by its package check. A content download must also carry the
    // expected version in its manifest, or it is refused as untrusted even when the check passes.
    if (!content) return checks.check_windows_package(path);
    auto checked = HUB_TRY(check_content_download(path, content_slug));
    if (checked.version != expected_version)
        return std::unexpected(hub_error(ErrorKind::Untrusted, VERSION_MISMATCH));
    return std::move(checked.signer);
}

Result<std::optional<records::Installed>> factory_library_task(
    platform::AppServices& app, std::string_view slug,
    const package_checks::PackageChecks& checks) {
    // For any slug other than the factory product slug, the state carries no factory record and
    // this answers none.
    auto state = HUB_TRY(product_install_state(app, slug, checks));
    return std::move(state.factory);
}

}  // namespace hub::install
