/*
 * Builds a product's install state from installed.json. The product's first record is pruned to
 * the files still present, and a plug-in's version is reread from its first surviving bundle.
 * Copies of those bundles are looked up in the machine-wide plug-in folders. For the factory
 * product, the first record that the factory check finds complete in the content folder is also
 * kept.
 */
#include "install/install_state.hpp"

#include <system_error>

#include "base/paths.hpp"
#include "base/try.hpp"
#include "install/content_location.hpp"
#include "install/factory_library.hpp"
#include "install/installed_record.hpp"
#include "install/system_plugin_folder.hpp"

namespace hub::install {

namespace fs = std::filesystem;

namespace {

// An error while checking counts as absent, because the error_code form of fs::exists answers
// false then.
bool present(const fs::path& path) {
    std::error_code error;
    return fs::exists(path, error);
}

// The record as far as it is still on disk; for a plug-in the version its module reports.
std::optional<records::Installed> still_installed(const records::Installed& record,
                                                  const package_checks::PackageChecks& checks) {
    if (record.kind == records::ItemKind::Content) {
        if (!present(fs::path(record.path))) return std::nullopt;
        return record;
    }
    // A plug-in record keeps only the bundles still on disk; a record whose every bundle is gone
    // reads as not installed.
    records::Installed installed = record;
    std::erase_if(installed.bundles,
                  [](const records::Bundle& b) { return !present(fs::path(b.path)); });
    if (installed.bundles.empty()) return std::nullopt;
    // The version comes from the first remaining bundle's module; when it cannot be read, the
    // recorded version stays.
    if (auto version = checks.read_product_version(installed.bundles.front().path))
        installed.version = std::move(*version);
    return installed;
}

std::vector<std::string> system_wide_copies(const records::Installed& installed) {
    std::vector<std::string> copies;
    for (const auto& bundle : installed.bundles) {
        const fs::path folder = system_plugin_folder(bundle.format);
        // A format without a machine-wide folder has nothing to find; an empty folder would
        // make the name relative to wherever the process runs.
        if (folder.empty()) continue;
        const fs::path copy = folder / bundle.name;
        if (present(copy)) copies.push_back(path_text(copy));
    }
    return copies;
}

}  // namespace

Result<records::InstallState> product_install_state(platform::AppServices& app,
                                                    std::string_view slug,
                                                    const package_checks::PackageChecks& checks) {
    const auto list = HUB_TRY(read_installed_record(app));
    records::InstallState state;
    state.product_slug = std::string(slug);
    // Only the factory product slug resolves the content folder, so a failure there cannot fail
    // any other product's state.
    if (slug == package_checks::FACTORY_PRODUCT_SLUG) {
        const fs::path factory = factory_folder(HUB_TRY(resolved_content_folder(app)));
        for (const auto& record : list) {
            if (factory_record_complete(record, factory)) {
                state.factory = records::clone_installed(record);
                break;
            }
        }
    }
    // Only the first record with this slug counts; record_install leaves this product exactly one.
    for (const auto& record : list) {
        if (record.product_slug != slug) continue;
        state.installed = still_installed(record, checks);
        break;
    }
    if (state.installed) state.system_wide_copies = system_wide_copies(*state.installed);
    return state;
}

}  // namespace hub::install
