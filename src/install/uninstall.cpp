#include "install/uninstall.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <system_error>

#include "base/try.hpp"
#include "install/installed_record.hpp"
#include "install/listed_paths.hpp"
#include "install/path_compare.hpp"
#include "platform/files/file_ops.hpp"

namespace hub::install {

namespace fs = std::filesystem;

namespace {

std::string detail_of(const HubError& error) {
    std::string_view text = error.message;
    if (text.starts_with(INTERNAL_PREFIX)) text.remove_prefix(INTERNAL_PREFIX.size());
    return std::string(text);
}

std::string left_alone(const std::string& path) {
    return path + " is no longer the plug-in the Hub installed, so it was left alone.";
}

enum class BundleCheck { Ours, NotOurs, Unknown };

// Only a refused bundle or signature shows that a bundle is no longer ours; a check that could
// not run says nothing about the bundle, so the bundle stays in the record.
BundleCheck check_bundle(const records::Bundle& bundle, std::string& problem,
                         const package_checks::PackageChecks& checks) {
    const auto signer = checks.bundle_signer(bundle.path);
    if (!signer) {
        problem = bundle.path +
                  " could not be checked, so it was kept: " + detail_of(signer.error()) + ".";
        return BundleCheck::Unknown;
    }
    return *signer == bundle.id ? BundleCheck::Ours : BundleCheck::NotOurs;
}

void remove_bundles(records::Installed& record, std::vector<std::string>& problems,
                    const package_checks::PackageChecks& checks) {
    std::vector<records::Bundle> kept;
    for (auto& bundle : record.bundles) {
        std::error_code error;
        if (!fs::exists(fs::path(bundle.path), error)) continue;
        std::string problem;
        switch (check_bundle(bundle, problem, checks)) {
            case BundleCheck::NotOurs:
                problems.push_back(left_alone(bundle.path));
                break;
            case BundleCheck::Unknown:
                problems.push_back(std::move(problem));
                kept.push_back(std::move(bundle));
                break;
            case BundleCheck::Ours:
                fs::remove_all(fs::path(bundle.path), error);
                if (error) {
                    problems.push_back(
                        bundle.path + " could not be removed: " + describe_error_code(error) + ".");
                    kept.push_back(std::move(bundle));
                }
                break;
        }
    }
    record.bundles = std::move(kept);
    if (!record.bundles.empty()) record.path = record.bundles.front().path;
}

// The folder holding the entry that `inner` names below the product's folder, opened one folder
// at a time from the last one without following a link, so that a folder swapped for a link
// while the uninstall runs is never passed through. Missing: a folder on the way is gone.
struct ParentFolder {
    WayCheck way = WayCheck::Plain;
    std::optional<platform::FolderHandle> folder;
};

ParentFolder open_parent(const platform::FolderHandle& product,
                         const std::vector<std::string>& inner) {
    auto current = product.open_folder(".");
    for (std::size_t i = 0; current && i + 1 < inner.size(); ++i)
        current = current->open_folder(inner[i]);
    if (!current)
        return {current.error().not_found ? WayCheck::Missing : WayCheck::NotPlain, std::nullopt};
    return {WayCheck::Plain, std::move(*current)};
}

// The product's folder itself must be a folder, not a link to one.
std::optional<platform::FolderHandle> open_product_folder(const records::Installed& record,
                                                          WayCheck& way) {
    way = WayCheck::Plain;
    auto folder = platform::FolderHandle::open(fs::path(record.path));
    if (folder) return std::move(*folder);
    way = folder.error().not_found ? WayCheck::Missing : WayCheck::NotPlain;
    return std::nullopt;
}

// Removes the folders that held the removed files, deepest first, when they are empty and lie
// strictly inside the product's folder.
void clean_up_folders(const records::Installed& record) {
    WayCheck way = WayCheck::Plain;
    const auto product = open_product_folder(record, way);
    if (!product || !fs::path(record.path).is_absolute()) return;
    std::vector<fs::path> folders;
    for (const auto& file : record.files) {
        const fs::path parent = fs::path(file).parent_path();
        if (!parent.empty()) folders.push_back(parent);
    }
    std::stable_sort(folders.begin(), folders.end(), [](const fs::path& a, const fs::path& b) {
        return path_components(a).size() > path_components(b).size();
    });
    dedup_paths(folders);
    for (const auto& folder : folders) {
        const auto inner = components_inside(folder.native(), record.path);
        if (!inner) continue;
        const ParentFolder parent = open_parent(*product, *inner);
        // Only an empty folder goes, never a file or a link standing where it was.
        if (parent.folder) (void)parent.folder->remove_empty_folder(inner->back());
    }
}

// Deletes the listed files; a file outside the product's folder or behind a link is left alone
// and reported.
Status remove_files(const records::Installed& record, std::vector<std::string>& problems,
                    platform::FileOps& ops) {
    WayCheck product_way = WayCheck::Plain;
    // A relative product folder would make every path relative to wherever the process runs.
    const bool absolute = fs::path(record.path).is_absolute();
    const auto product = absolute ? open_product_folder(record, product_way) : std::nullopt;
    for (const auto& file : record.files) {
        const auto inner = absolute ? components_inside(file, record.path) : std::nullopt;
        if (!inner) {
            problems.push_back(file + " is not inside " + record.path + ", so it was left alone.");
            continue;
        }
        const ParentFolder parent =
            product ? open_parent(*product, *inner) : ParentFolder{product_way, std::nullopt};
        if (parent.way == WayCheck::Missing) continue;
        if (parent.way == WayCheck::NotPlain) {
            problems.push_back(file + " is reached through a link, so it was left alone.");
            continue;
        }
        // A folder standing where a file was recorded is a failure, never removed in its place.
        auto removed = ops.remove_file(*parent.folder, inner->back());
        if (!removed && !removed.error().not_found)
            return std::unexpected(
                internal_error("could not remove " + file + ": " + removed.error().description));
    }
    return {};
}

std::string joined_problems(const std::vector<std::string>& problems) {
    std::string text;
    for (const auto& p : problems) {
        if (!text.empty()) text += ' ';
        text += p;
    }
    return text;
}

}  // namespace

void dedup_paths(std::vector<fs::path>& list) {
    const auto last = std::unique(
        list.begin(), list.end(),
        [](const fs::path& a, const fs::path& b) { return same_path(a.native(), b.native()); });
    list.erase(last, list.end());
}

Status remove_installed_product(platform::AppServices& app, std::string_view slug,
                                platform::FileOps& ops,
                                const package_checks::PackageChecks& checks) {
    auto list = HUB_TRY(read_installed_record(app));
    const auto found = std::find_if(list.begin(), list.end(), [&](const records::Installed& r) {
        return r.product_slug == slug;
    });
    if (found == list.end()) return {};
    const auto position = found - list.begin();
    records::Installed record = std::move(*found);
    list.erase(found);

    std::vector<std::string> problems;
    if (record.kind == records::ItemKind::Content) {
        HUB_TRY(remove_files(record, problems, ops));
        clean_up_folders(record);
    } else {
        remove_bundles(record, problems, checks);
        if (!record.bundles.empty()) list.insert(list.begin() + position, std::move(record));
    }
    HUB_TRY(write_installed_record(app, list));
    if (!problems.empty()) return std::unexpected(internal_error(joined_problems(problems)));
    return {};
}

}  // namespace hub::install
