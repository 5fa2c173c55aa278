/*
 * Installs the single VST3 bundle of an extracted package into the plug-in folder.
 * install_plugin_package extracts the package and has `checks` judge the bundle; plan_bundle then
 * fixes its name, signer and destination, and swap_bundle_into_place copies it beside the
 * destination and moves it in. The signer at the destination is checked twice, when planning and
 * again just before the swap, because the folder can change in between. The result is an install
 * record holding the destination as UTF-8 text.
 */
#include "install/plugin_installer.hpp"

#include <system_error>

#include "base/paths.hpp"
#include "base/try.hpp"
#include "install/work_folders.hpp"
#include "preferences/folders.hpp"

namespace hub::install {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view FORMAT_LABEL = "VST3";
constexpr std::string_view UNEXPECTED_SHAPE = "That package has an unexpected shape.";
constexpr std::string_view NO_IDENTIFIER = "That plug-in has no identifier.";
constexpr std::string_view LINKS_NOT_ALLOWED = "links are not allowed in a Windows plug-in";
constexpr std::string_view COPY_FAILED = "could not copy the plug-in into place: ";
constexpr std::string_view MOVE_ASIDE_FAILED = "could not replace the old version: ";
constexpr std::string_view MOVE_IN_FAILED = "could not install: ";

// Untrusted errors report a refused package or destination; failed file operations are reported
// with internal_error instead.
HubError untrusted(std::string_view text) { return hub_error(ErrorKind::Untrusted, text); }

HubError already_there(std::string_view name) {
    return untrusted("There is already a different plug-in called " + std::string(name) +
                     " in your " + std::string(FORMAT_LABEL) +
                     " folder. Nothing was changed \u2014 please move it aside first.");
}

HubError appeared_meanwhile(std::string_view name) {
    return untrusted("A different plug-in called " + std::string(name) + " appeared in your " +
                     std::string(FORMAT_LABEL) +
                     " folder while this was installing. Nothing was changed \u2014 please move "
                     "it aside first.");
}

// Whether something is at `path`, a link being followed.
bool present(const fs::path& path) {
    std::error_code error;
    // With the error_code overload, a check that fails reports false, that is absent, instead of
    // throwing.
    return fs::exists(path, error);
}

// A check that could not run is the caller's error, never a different plug-in.
Result<bool> same_signer_at(const fs::path& destination, const std::string& signer,
                            const package_checks::PackageChecks& checks) {
    // bundle_signer yields an optional signer, so an unsigned bundle at the destination compares
    // unequal and counts as a different plug-in.
    const auto found = HUB_TRY(checks.bundle_signer(destination));
    return found == signer;
}

fs::path work_name(const PlannedBundle& plan, std::string_view suffix) {
    // For a bundle "Synth.vst3" in folder F this gives F/.Synth.vst3.incoming; valid bundle names
    // cannot start with ".", so a work name never equals a bundle name.
    return plan.folder / ("." + plan.name + "." + std::string(suffix));
}

}  // namespace

bool valid_bundle_name(std::string_view name) {
    // Allowed names are 5 to 64 bytes of ASCII letters, digits, space, ".", "_" and "-"; with no
    // separator and no "..", a name is always a single component.
    if (name.size() < MIN_BUNDLE_NAME_BYTES || name.size() > MAX_BUNDLE_NAME_BYTES) return false;
    if (name.front() == '.' || name.find("..") != std::string_view::npos) return false;
    for (const char c : name) {
        const bool allowed = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                             (c >= '0' && c <= '9') || c == ' ' || c == '.' || c == '_' || c == '-';
        if (!allowed) return false;
    }
    return true;
}

std::vector<fs::path> find_plugin_bundles(const fs::path& folder) {
    std::vector<fs::path> bundles;
    std::error_code error;
    // Iteration stops quietly at the first error and returns what was found; an unreadable folder
    // gives an empty list, which install_plugin_package refuses as an unexpected shape.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        std::error_code kind_error;
        // An entry that is a link, or whose type cannot be read, is skipped, and the extension
        // must equal ".vst3" exactly.
        if (it->is_symlink(kind_error) || kind_error) continue;
        if (it->is_directory(kind_error) && it->path().extension() == ".vst3")
            bundles.push_back(it->path());
    }
    return bundles;
}

platform::FileResult<void> copy_bundle_into_place(const fs::path& source,
                                                  const platform::FolderHandle& target,
                                                  platform::FileOps& ops) {
    std::error_code error;
    fs::directory_iterator it(source, error);
    for (const fs::directory_iterator end; !error && it != end; it.increment(error)) {
        // symlink_status looks at the entry itself, so a link is seen as a link and not as
        // whatever it points to.
        const fs::file_status own = it->symlink_status(error);
        if (error) break;
        const std::string name = it->path().filename().native();
        if (fs::is_symlink(own))
            return std::unexpected(platform::FileError{std::string(LINKS_NOT_ALLOWED), false});
        if (fs::is_directory(own)) {
            // Subfolders are made through the target handle and filled through the new handle; any
            // error from `ops` ends the copy as it is, leaving the partial tree for the caller to
            // remove.
            const platform::FolderHandle folder = HUB_TRY(ops.make_folders(target, name));
            HUB_TRY(copy_bundle_into_place(it->path(), folder, ops));
        } else {
            HUB_TRY(ops.copy_file(it->path(), target, name));
        }
    }
    // An iteration error is reported as not found only for no_such_file_or_directory, for example
    // when the source vanished.
    if (error)
        return std::unexpected(platform::FileError{describe_error_code(error),
                                                   error == std::errc::no_such_file_or_directory});
    return {};
}

Result<PlannedBundle> plan_bundle(const fs::path& bundle, const fs::path& plugin_folder,
                                  const package_checks::PackageChecks& checks) {
    PlannedBundle plan;
    plan.source = bundle;
    plan.name = bundle.filename().string();
    // The name is checked before the signer, so a badly named bundle never reaches bundle_signer.
    if (!valid_bundle_name(plan.name)) return std::unexpected(untrusted(UNEXPECTED_SHAPE));
    auto signer = HUB_TRY(checks.bundle_signer(bundle));
    if (!signer) return std::unexpected(untrusted(NO_IDENTIFIER));
    plan.signer = std::move(*signer);
    plan.folder = plugin_folder;
    plan.destination = plugin_folder / plan.name;
    // A free destination or one holding the same signer's bundle passes; a check that could not
    // run returns its own error instead of already_there.
    if (present(plan.destination) &&
        !HUB_TRY(same_signer_at(plan.destination, plan.signer, checks)))
        return std::unexpected(already_there(plan.name));
    return plan;
}

Status swap_bundle_into_place(const PlannedBundle& plan, platform::FileOps& ops,
                              const package_checks::PackageChecks& checks) {
    // The plug-in folder may not exist yet, so it is made before anything is placed in it.
    HUB_TRY(create_folder(plan.folder));
    const fs::path incoming = work_name(plan, "incoming");
    const fs::path outgoing = work_name(plan, "outgoing");
    // Leftovers of an interrupted install, or anything planted at the easily guessed names,
    // go without being followed; incoming is then made new, so the copy lands in a folder of ours.
    (void)ops.remove_all(incoming);
    (void)ops.remove_all(outgoing);
    auto made = ops.create_new_folder(incoming);
    if (!made)
        return std::unexpected(internal_error(std::string(COPY_FAILED) + made.error().description));
    const platform::FolderHandle assembled = std::move(*made);

    // Only the work folder is removed on a failed copy, since the destination has not been touched
    // yet.
    if (auto copied = copy_bundle_into_place(plan.source, assembled, ops); !copied) {
        (void)ops.remove_all(incoming);
        return std::unexpected(
            internal_error(std::string(COPY_FAILED) + copied.error().description));
    }
    // Another program may have put something at the destination since the plan was made.
    const bool existed = present(plan.destination);
    if (existed) {
        const auto same = same_signer_at(plan.destination, plan.signer, checks);
        if (!same || !*same) {
            (void)ops.remove_all(incoming);
            // A check that ran and found another signer gives appeared_meanwhile; a check that
            // failed passes its own error on.
            return std::unexpected(same ? appeared_meanwhile(plan.name) : same.error());
        }
        // The old bundle is moved aside rather than deleted, so it can be restored if the new one
        // cannot be moved in.
        if (auto aside = ops.move(plan.destination, outgoing); !aside) {
            (void)ops.remove_all(incoming);
            return std::unexpected(
                internal_error(std::string(MOVE_ASIDE_FAILED) + aside.error().description));
        }
    }
    if (auto moved = move_work_folder_in(assembled, incoming, plan.destination, ops); !moved) {
        // Putting the old bundle back is best effort; its result is ignored and the move-in error
        // is returned either way.
        if (existed) (void)ops.move(outgoing, plan.destination);
        // What another program put at the work name is not ours to delete.
        if (assembled.is_at(incoming)) (void)ops.remove_all(incoming);
        return std::unexpected(
            internal_error(std::string(MOVE_IN_FAILED) + moved.error().description));
    }
    // The old bundle is deleted only once the new one is in; a failure to delete it does not fail
    // the install.
    if (existed) (void)ops.remove_all(outgoing);
    return {};
}

Result<records::Installed> install_plugin_package(platform::AppServices& app,
                                                  const fs::path& package,
                                                  const platform::WorkFolder& work,
                                                  std::string_view product_slug, std::string_view,
                                                  const PathSet&, platform::FileOps& ops,
                                                  const package_checks::PackageChecks& checks) {
    // The package is extracted through the held work-folder handle.
    HUB_TRY(checks.extract_windows_package(package, work.handle()));
    // The extracted bundle is read through the folder held, never by its name, which another
    // program may give to something else meanwhile.
    const auto bundles = find_plugin_bundles(work.handle().held_path());
    // Zero bundles or more than one are refused alike.
    if (bundles.size() != 1) return std::unexpected(untrusted(UNEXPECTED_SHAPE));
    // The bundle check yields the module path, and the Authenticode check runs on that module.
    const fs::path module = HUB_TRY(checks.check_vst3_bundle(bundles.front()));
    HUB_TRY(checks.verify_authenticode(module));
    const fs::path folder = HUB_TRY(preferences::plugin_folder(app));
    const PlannedBundle plan = HUB_TRY(plan_bundle(bundles.front(), folder, checks));
    HUB_TRY(swap_bundle_into_place(plan, ops, checks));

    // The destination is turned into text once and used both in the bundle entry and as the
    // record's path.
    const std::string path = path_text(plan.destination);
    records::Installed installed;
    installed.product_slug = std::string(product_slug);
    installed.kind = records::ItemKind::Plugin;
    installed.bundles.push_back(records::Bundle{plan.name, plan.signer, path, plan.format});
    installed.version =
        checks.read_product_version(plan.destination).value_or(std::string(DEFAULT_VERSION));
    installed.path = path;
    return installed;
}

}  // namespace hub::install
