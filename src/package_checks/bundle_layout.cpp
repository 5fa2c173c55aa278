/*
 * Checks the layout of an extracted Windows package. inspect_windows_package requires the
 * workspace to hold a single .vst3 folder. check_vst3_bundle requires the module at
 * Contents/x86_64-win/<bundle name> and walks the bundle with collect_bundle_executables, which
 * refuses links and nesting deeper than MAX_BUNDLE_WALK_DEPTH. The bundle passes only if the walk
 * finds exactly one executable-looking file and that file is the module. Layout faults are
 * Untrusted errors with user-facing text, and filesystem failures are internal errors carrying the
 * system's description.
 */
#include "package_checks/bundle_layout.hpp"

#include "base/ascii.hpp"
#include "base/try.hpp"
#include "base/utf8.hpp"

namespace hub::package_checks {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view NOT_ONE_PLUGIN =
    "That Windows download must contain exactly one VST3 plug-in.";
constexpr std::string_view NOT_A_BUNDLE = "That Windows plug-in is not a VST3 bundle.";
constexpr std::string_view UNREADABLE_BUNDLE_NAME = "That Windows plug-in has an unreadable name.";
constexpr std::string_view NO_MODULE =
    "That Windows plug-in has no 64-bit VST3 module in the standard location.";
constexpr std::string_view TOO_DEEP = "That Windows plug-in is nested unexpectedly deeply.";
constexpr std::string_view CONTAINS_LINK = "That Windows plug-in contains a link.";
constexpr std::string_view UNEXPECTED_CODE =
    "That Windows plug-in contains unexpected executable code.";

HubError untrusted(std::string_view message) { return hub_error(ErrorKind::Untrusted, message); }

HubError internal(std::string_view context, const std::error_code& ec) {
    return internal_error(std::string(context) + ": " + describe_error_code(ec));
}

bool is_executable_extension(std::string_view extension) {
    // Only ".exe" and ".dll" (4 characters) and ".vst3" (5) can match, so other lengths skip the
    // lowercase copy; for example ".DLL" lowers to ".dll" and matches.
    if (extension.size() != 4 && extension.size() != 5) return false;
    const std::string lower = ascii_lower(extension);
    return lower == ".vst3" || lower == ".exe" || lower == ".dll";
}

}  // namespace

Status collect_bundle_executables(const fs::path& folder, unsigned depth,
                                  std::vector<fs::path>& list) {
    // The bundle is walked at depth 0, so folders down to eight levels below it are read and a
    // ninth level refuses the whole bundle.
    if (depth > MAX_BUNDLE_WALK_DEPTH) return std::unexpected(untrusted(TOO_DEEP));
    static constexpr std::string_view CONTEXT = "could not inspect the Windows plug-in";
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) return std::unexpected(internal(CONTEXT, ec));
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        // An increment failure leaves the loop either here or at the end test, and the check after
        // the loop reports it in both cases.
        if (ec) break;
        // symlink_status does not follow links, so a link to a folder or a file is refused
        // outright rather than walked or counted.
        const fs::file_status status = it->symlink_status(ec);
        if (ec) return std::unexpected(internal(CONTEXT, ec));
        if (fs::is_symlink(status)) return std::unexpected(untrusted(CONTAINS_LINK));
        if (fs::is_directory(status)) {
            HUB_TRY(collect_bundle_executables(it->path(), depth + 1, list));
        } else if (is_executable_extension(it->path().extension().native())) {
            list.push_back(it->path());
        }
    }
    if (ec) return std::unexpected(internal(CONTEXT, ec));
    return {};
}

Result<fs::path> check_vst3_bundle(const fs::path& bundle) {
    std::error_code ec;
    const fs::path name = bundle.filename();
    // The error_code form of is_directory follows links and answers false on a missing path or an
    // error, which gives NOT_A_BUNDLE.
    if (!fs::is_directory(bundle, ec) || name.extension() != ".vst3")
        return std::unexpected(untrusted(NOT_A_BUNDLE));
    if (!is_valid_utf8(name.native())) return std::unexpected(untrusted(UNREADABLE_BUNDLE_NAME));
    // The module must carry the bundle's own name, for example
    // Foo.vst3/Contents/x86_64-win/Foo.vst3.
    const fs::path module = bundle / "Contents" / "x86_64-win" / name;
    const fs::file_status status = fs::status(module, ec);
    // fs::status follows links, so a link at the module path passes here, but the walk below
    // refuses it as a link.
    if (!fs::exists(status) || fs::is_directory(status))
        return std::unexpected(untrusted(NO_MODULE));
    std::vector<fs::path> executables;
    HUB_TRY(collect_bundle_executables(bundle, 0, executables));
    // The module has a .vst3 extension and is collected too, so a single hit equal to it means
    // there is no other .exe, .dll or .vst3 file anywhere in the bundle.
    if (executables.size() != 1 || executables.front() != module)
        return std::unexpected(untrusted(UNEXPECTED_CODE));
    return module;
}

Result<InspectedPackage> inspect_windows_package(const fs::path& workspace) {
    static constexpr std::string_view CONTEXT = "could not read the Windows package";
    std::error_code ec;
    fs::directory_iterator it(workspace, ec);
    if (ec) return std::unexpected(internal(CONTEXT, ec));
    std::vector<fs::directory_entry> entries;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        entries.push_back(*it);
    }
    if (ec) return std::unexpected(internal(CONTEXT, ec));
    // An empty workspace is refused, and so is anything beside the bundle, even a stray file.
    if (entries.size() != 1) return std::unexpected(untrusted(NOT_ONE_PLUGIN));
    const fs::path bundle = entries.front().path();
    // symlink_status keeps a link named like a bundle from being accepted, and its error gives a
    // status that is not a directory, so that case is refused too.
    if (!fs::is_directory(entries.front().symlink_status(ec)) || bundle.extension() != ".vst3")
        return std::unexpected(untrusted(NOT_ONE_PLUGIN));
    fs::path module = HUB_TRY(check_vst3_bundle(bundle));
    return InspectedPackage{bundle, std::move(module)};
}

}  // namespace hub::package_checks
