#include "install/uninstall.hpp"

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <system_error>

#include "base/try.hpp"
#include "install/authenticode.hpp"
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
BundleCheck check_bundle(const records::Bundle& bundle, std::string& problem) {
    const auto signer = bundle_signer(bundle.path);
    if (!signer) {
        problem = bundle.path +
                  " could not be checked, so it was kept: " + detail_of(signer.error()) + ".";
        return BundleCheck::Unknown;
    }
    return *signer == bundle.id ? BundleCheck::Ours : BundleCheck::NotOurs;
}

void remove_bundles(records::Installed& record, std::vector<std::string>& problems) {
    std::vector<records::Bundle> kept;
    for (auto& bundle : record.bundles) {
        std::error_code error;
        if (!fs::exists(fs::path(bundle.path), error)) continue;
        std::string problem;
        switch (check_bundle(bundle, problem)) {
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

// Removes the folders that held the removed files, deepest first, when they are empty and lie
// strictly inside the product's folder.
void clean_up_folders(const records::Installed& record) {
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
        const std::string_view text = folder.native();
        if (!fs::path(record.path).is_absolute() || !path_inside(text, record.path) ||
            same_path(text, record.path))
            continue;
        // Only an empty folder goes, never a file or a link standing where it was.
        (void)platform::remove_empty_folder(folder);
    }
}

// Deletes the listed files; a file outside the product's folder or behind a link is left alone
// and reported.
Status remove_files(const records::Installed& record, std::vector<std::string>& problems) {
    const fs::path folder(record.path);
    std::set<fs::path> plain_folders;
    for (const auto& file : record.files) {
        // A relative product folder would make every path relative to wherever the process runs.
        const auto inner =
            folder.is_absolute() ? components_inside(file, record.path) : std::nullopt;
        if (!inner) {
            problems.push_back(file + " is not inside " + record.path + ", so it was left alone.");
            continue;
        }
        const WayCheck way = folders_on_the_way(folder, *inner, plain_folders);
        if (way == WayCheck::Missing) continue;
        if (way == WayCheck::NotPlain) {
            problems.push_back(file + " is reached through a link, so it was left alone.");
            continue;
        }
        // A folder standing where a file was recorded is a failure, never removed in its place.
        auto removed = platform::remove_file(joined(folder, *inner));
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

Status remove_installed_product(platform::AppServices& app, std::string_view slug) {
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
        HUB_TRY(remove_files(record, problems));
        clean_up_folders(record);
    } else {
        remove_bundles(record, problems);
        if (!record.bundles.empty()) list.insert(list.begin() + position, std::move(record));
    }
    HUB_TRY(write_installed_record(app, list));
    if (!problems.empty()) return std::unexpected(internal_error(joined_problems(problems)));
    return {};
}

}  // namespace hub::install
