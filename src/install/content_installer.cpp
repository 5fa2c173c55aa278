#include "install/content_installer.hpp"

#include <unordered_set>

#include "base/ascii.hpp"
#include "base/paths.hpp"
#include "base/try.hpp"
#include "install/content_location.hpp"
#include "install/factory_library.hpp"
#include "install/member_match.hpp"
#include "install/previous_library_notice.hpp"
#include "install/work_folders.hpp"
#include "platform/files/new_file.hpp"
#include "platform/files/set_aside_folder.hpp"
#include "platform/files/work_folder.hpp"

namespace hub::install {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view PAYLOAD_NAME = "payload";

HubError untrusted(std::string_view text) { return hub_error(ErrorKind::Untrusted, text); }

HubError file_error(const platform::FileError& error) { return internal_error(error.description); }

// A work name beside the library that cannot be had: the incoming library's or the set-aside one's.
HubError work_folder_not_made(const platform::FileError& error) {
    return internal_error("could not make a work folder beside the factory library: " +
                          error.description);
}

bool metadata_readable(const fs::path& path) {
    std::error_code error;
    return fs::exists(fs::status(path, error));
}

// The verified members normally sit at the top of the work folder; a package may instead keep
// them in one top-level "Payload" folder, whose name is matched in any letter case.
fs::path content_root(const fs::path& work) {
    std::error_code error;
    for (fs::directory_iterator it(work, error); !error && it != fs::directory_iterator();
         it.increment(error)) {
        if (ascii_lower(it->path().filename().native()) == PAYLOAD_NAME &&
            fs::is_directory(it->path(), error))
            return it->path();
    }
    return work;
}

// No link, junction or file may stand at the library or at the content folder that holds it.
Status check_destination_path(const fs::path& content, const fs::path& destination) {
    for (const fs::path& path : folders_up_to(content, destination)) {
        std::error_code error;
        const fs::file_status status = fs::symlink_status(path, error);
        if (!error && fs::exists(status) && !fs::is_directory(status))
            return std::unexpected(
                untrusted("The factory destination passes through a link or file."));
    }
    return {};
}

Status check_plan_names(const FactoryList& plan) {
    for (const fs::path& rel : plan)
        if (!content_relative_path(rel))
            return std::unexpected(untrusted("Invalid factory filename."));
    return {};
}

records::Installed installed_record(std::string_view slug, const fs::path& destination,
                                    const FactoryList& plan, std::string version) {
    records::Installed installed;
    installed.product_slug = std::string(slug);
    installed.kind = records::ItemKind::Content;
    installed.files.reserve(plan.size());
    for (const fs::path& rel : plan) installed.files.push_back(path_text(destination / rel));
    installed.version = std::move(version);
    installed.path = path_text(destination);
    return installed;
}

}  // namespace

Status copy_factory_files(const FactoryList& plan, const platform::FolderHandle& incoming,
                          const fs::path& content_root, platform::FileOps& ops) {
    for (const fs::path& rel : plan) {
        if (!rel.has_filename()) return std::unexpected(internal_error("Missing member parent."));
        auto folder = ops.make_folders(incoming, rel.parent_path().native());
        if (!folder) return std::unexpected(file_error(folder.error()));
        if (auto copied = ops.copy_file(content_root / rel, *folder, rel.filename().native());
            !copied)
            return std::unexpected(file_error(copied.error()));
    }
    return {};
}

Status check_staged_factory(const fs::path& incoming, const FactoryList& plan) {
    const FactoryList staged = HUB_TRY(list_factory_folder(incoming));
    std::unordered_set<std::string> planned;
    for (const fs::path& rel : plan) planned.insert(rel.native());
    std::unordered_set<std::string> found;
    for (const fs::path& rel : staged) {
        if (!planned.contains(rel.native()))
            return std::unexpected(
                untrusted("Unexpected files appeared while staging the factory library."));
        found.insert(rel.native());
    }
    for (const fs::path& rel : plan)
        if (!found.contains(rel.native()))
            return std::unexpected(
                untrusted("Factory files disappeared while staging the library."));
    return {};
}

Result<records::Installed> install_content(platform::AppServices& app, const fs::path& work,
                                           std::string_view product_slug, std::string_view,
                                           std::string version,
                                           std::span<const records::Member> members,
                                           const PathSet& previously_installed_files,
                                           platform::FileOps& ops) {
    const fs::path content = HUB_TRY(resolved_content_folder(app));
    const fs::path destination = content / product_slug;
    const fs::path root = content_root(work);
    HUB_TRY(check_destination_path(content, destination));
    std::error_code error;
    if (!fs::is_regular_file(root / package_checks::FACTORY_MARKER_NAME, error))
        return std::unexpected(untrusted("The Velmar factory marker is missing."));
    const FactoryList plan = HUB_TRY(list_factory_folder(root));
    HUB_TRY(check_plan_names(plan));
    // The library in place is judged through a handle held from here on, and what it holds is
    // taken down before any of it is read: once set aside it goes only while it still holds
    // exactly that. Recorded files and copies of the signed members are the Hub's own: a library
    // whose record was lost is still its own.
    std::optional<platform::FolderHandle> library;
    std::optional<platform::FolderSnapshot> judged;
    if (metadata_readable(destination)) {
        auto opened = platform::FolderHandle::open(destination);
        if (!opened) return std::unexpected(file_error(opened.error()));
        library.emplace(std::move(*opened));
        judged = ops.snapshot(*library);
        const fs::path held = library->held_path();
        const FactoryList existing = HUB_TRY(list_factory_folder(held));
        const bool own = HUB_TRY(
            OwnFiles(previously_installed_files)
                .only_own_files(existing, destination, held, LibraryMembers(members, work, root)));
        if (!own)
            return std::unexpected(untrusted(
                "The factory folder contains files the Hub did not install. They were left "
                "untouched; choose an empty content location."));
    }

    if (!destination.has_parent_path() || destination.parent_path() == destination)
        return std::unexpected(internal_error("Missing factory parent."));
    const fs::path parent = destination.parent_path();
    if (auto made = ops.create_folders(parent); !made)
        return std::unexpected(file_error(made.error()));
    auto made =
        platform::WorkFolder::create_in(parent, FACTORY_INCOMING_PREFIX, INSTALL_FOLDER_COUNTER);
    if (!made) return std::unexpected(work_folder_not_made(made.error()));
    platform::WorkFolder incoming = std::move(*made);
    // One install uses one number for both of its names.
    const std::string tag =
        incoming.path().filename().native().substr(FACTORY_INCOMING_PREFIX.size());
    const fs::path previous_path = parent / (std::string(FACTORY_PREVIOUS_PREFIX) + tag);
    const platform::FolderHandle& staged = incoming.handle();

    // The staged copy is listed through the folder held, never by its name, which another
    // program may give to something else meanwhile.
    auto checked = copy_factory_files(plan, staged, root, ops);
    if (checked) checked = check_staged_factory(staged.held_path(), plan);
    if (!checked) {
        if (!staged.is_at(incoming.path()))
            return std::unexpected(internal_error(std::string(WORK_FOLDER_REPLACED)));
        return std::unexpected(checked.error());
    }

    // The library set aside is journalled first, with what it held when it was judged: were the
    // process to end during the swap, the next install puts it back, or removes it once the new
    // library stands in its place, but only while it holds just that. Until the new library is
    // in, the old one goes back however the install ends, an exception included.
    std::optional<platform::SetAsideFolder> previous;
    if (metadata_readable(destination)) {
        // Put there during the install, never judged: set aside all the same, but never removed.
        if (!library) {
            auto opened = platform::FolderHandle::open(destination);
            if (!opened) return std::unexpected(file_error(opened.error()));
            library.emplace(std::move(*opened));
        }
        auto aside = platform::SetAsideFolder::create(std::move(*library), destination,
                                                      previous_path, ops, std::move(judged));
        if (!aside) {
            if (aside.error().already_exists)
                return std::unexpected(work_folder_not_made(aside.error()));
            return std::unexpected(file_error(aside.error()));
        }
        previous.emplace(std::move(*aside));
        // Only the very folder judged is set aside: whatever else was moved goes back.
        if (!previous->handle().is_at(previous_path)) {
            (void)previous->put_back();
            return std::unexpected(internal_error(std::string(WORK_FOLDER_REPLACED)));
        }
    }
    if (auto activated = move_work_folder_in(staged, incoming.path(), destination, ops);
        !activated) {
        const std::string& activation = activated.error().description;
        if (previous) {
            if (auto restored = previous->put_back(); !restored) {
                incoming.leave();
                return std::unexpected(internal_error("Factory activation failed (" + activation +
                                                      "); the previous library is preserved at " +
                                                      path_text(previous_path) + " (" +
                                                      restored.error().description + ")."));
            }
        }
        return std::unexpected(internal_error(activation));
    }

    // The previous library goes only while it holds exactly what was judged; anything added or
    // changed meanwhile keeps it.
    if (previous && !previous->commit().remove_if_unchanged())
        say_previous_library_kept(previous_path);
    return installed_record(product_slug, destination, plan, std::move(version));
}

Result<records::Installed> install_verified_content(const ContentInstallContext& context,
                                                    content_package::VerifiedContent verified) {
    // The verified members are read through the folder the check holds, never by its name.
    const fs::path work = verified.payload ? verified.payload->handle().held_path() : context.work;
    return install_content(context.app, work, context.product_slug, context.product_kind,
                           std::move(verified.manifest.version), verified.manifest.entries,
                           context.previously_installed_files);
}

}  // namespace hub::install
