// Link-time stand-ins for the signature and package checks, so that the installer, state and
// uninstall logic run against folders laid out by hand. A module file here is text: its first line
// "signed:{subject}" (or "unsigned", or "crash" for a verifier that cannot run) and an optional
// second line "version:{text}". Real signed modules are exercised through the commands' tests.

#include "fake_package_checks.hpp"

#include <filesystem>
#include <fstream>
#include <string>

#include "base/try.hpp"
#include "install/authenticode.hpp"
#include "install/windows_package.hpp"

namespace hub::install {

namespace fs = std::filesystem;

namespace {

std::string line_of(const fs::path& file, int index) {
    std::ifstream in(file);
    std::string line;
    for (int i = 0; i <= index; ++i)
        if (!std::getline(in, line)) return {};
    return line;
}

HubError untrusted(std::string_view text) { return hub_error(ErrorKind::Untrusted, text); }

}  // namespace

Result<fs::path> check_vst3_bundle(const fs::path& bundle) {
    std::error_code error;
    if (!fs::is_directory(bundle, error) || bundle.extension() != ".vst3")
        return std::unexpected(untrusted("That Windows plug-in is not a VST3 bundle."));
    const fs::path module = bundle / "Contents" / "x86_64-win" / bundle.filename();
    if (!fs::is_regular_file(module, error))
        return std::unexpected(
            untrusted("That Windows plug-in has no 64-bit VST3 module in the standard location."));
    return module;
}

Result<AuthenticodeSigner> verify_authenticode(const fs::path& path) {
    const std::string first = line_of(path, 0);
    if (first == "crash")
        return std::unexpected(internal_error("could not run \"powershell.exe\": not found"));
    if (!first.starts_with("signed:"))
        return std::unexpected(untrusted("That Windows plug-in is not signed."));
    const std::string subject = first.substr(7);
    return AuthenticodeSigner{subject, subject + " (AB12)"};
}

Result<std::optional<std::string>> bundle_signer(const fs::path& bundle) {
    const auto module = check_vst3_bundle(bundle);
    auto signer = module ? verify_authenticode(*module)
                         : Result<AuthenticodeSigner>(std::unexpected(module.error()));
    if (signer) return signer->subject;
    if (signer.error().kind == ErrorKind::Untrusted) return std::nullopt;
    return std::unexpected(signer.error());
}

std::optional<std::string> read_product_version(const fs::path& bundle) {
    auto module = check_vst3_bundle(bundle);
    if (!module) return std::nullopt;
    const std::string second = line_of(*module, 1);
    if (!second.starts_with("version:")) return std::nullopt;
    return second.substr(8);
}

// A "package" here is a file holding the path of a folder that stands for the ZIP's content.
Status extract_windows_package(const fs::path& zip, const fs::path& workspace) {
    std::error_code error;
    fs::remove_all(workspace, error);
    fs::create_directories(workspace, error);
    fs::copy(fs::path(line_of(zip, 0)), workspace,
             fs::copy_options::recursive | fs::copy_options::copy_symlinks, error);
    if (error) return std::unexpected(internal_error(error));
    return {};
}

Result<InspectedPackage> inspect_windows_package(const fs::path& workspace) {
    std::vector<fs::path> entries;
    for (const auto& entry : fs::directory_iterator(workspace)) entries.push_back(entry.path());
    if (entries.size() != 1)
        return std::unexpected(
            untrusted("That Windows download must contain exactly one VST3 plug-in."));
    const fs::path module = HUB_TRY(check_vst3_bundle(entries.front()));
    return InspectedPackage{entries.front(), module};
}

Result<AuthenticodeSigner> check_windows_package(const fs::path& zip) {
    const fs::path work = zip.parent_path() / ".verify-fake";
    HUB_TRY(extract_windows_package(zip, work));
    auto inspected = inspect_windows_package(work);
    auto signer = inspected ? verify_authenticode(inspected->module)
                            : Result<AuthenticodeSigner>(std::unexpected(inspected.error()));
    std::error_code error;
    fs::remove_all(work, error);
    return signer;
}

Status collect_bundle_executables(const fs::path&, unsigned, std::vector<fs::path>&) { return {}; }

}  // namespace hub::install

namespace hub::install::testing {

fs::path make_bundle(const fs::path& folder, const std::string& name, const std::string& module) {
    const fs::path bundle = folder / name;
    fs::create_directories(bundle / "Contents" / "x86_64-win");
    fs::create_directories(bundle / "Contents" / "Resources");
    std::ofstream(bundle / "Contents" / "x86_64-win" / name) << module;
    std::ofstream(bundle / "Contents" / "Resources" / "skin.txt") << "skin of " << name;
    return bundle;
}

std::string stage_package(const fs::path& staging, const std::string& sha,
                          const fs::path& content) {
    fs::create_directories(staging);
    std::ofstream(staging / (sha + ".zip")) << content.string();
    return sha;
}

}  // namespace hub::install::testing
