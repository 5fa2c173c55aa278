/*
 * Stands in for the package checks with plain files: a staged "zip" is a text file naming a
 * folder, and the module file's lines carry its signature and version. Extraction copies that
 * folder into the workspace, inspection requires exactly one entry and checks it as a VST3 bundle,
 * and the Authenticode and version checks read the module's first and second lines. make_bundle
 * and stage_package build inputs in these shapes, and fake_package_checks hands out one shared
 * instance.
 */
#include "fake_package_checks.hpp"

#include <filesystem>
#include <fstream>
#include <string>

#include "base/try.hpp"

namespace hub::install::testing {

namespace fs = std::filesystem;

namespace {

using package_checks::AuthenticodeSigner;
using package_checks::InspectedPackage;

// index is 0-based; a missing file or one with too few lines yields an empty string.
std::string line_of(const fs::path& file, int index) {
    std::ifstream in(file);
    std::string line;
    for (int i = 0; i <= index; ++i)
        if (!std::getline(in, line)) return {};
    return line;
}

HubError untrusted(std::string_view text) { return hub_error(ErrorKind::Untrusted, text); }

class FakePackageChecks final : public package_checks::PackageChecks {
  public:
    // A "package" here is a file holding the path of a folder that stands for the ZIP's content.
    // Like the real one, it writes only through the folder held.
    Status extract_windows_package(const fs::path& zip,
                                   const platform::FolderHandle& workspace) const override {
        // Copies recursively and keeps symlinks as links; any copy error becomes an internal
        // error.
        std::error_code error;
        fs::copy(fs::path(line_of(zip, 0)), workspace.held_path(),
                 fs::copy_options::recursive | fs::copy_options::copy_symlinks, error);
        if (error) return std::unexpected(internal_error(error));
        return {};
    }

    Result<InspectedPackage> inspect_windows_package(const fs::path& workspace) const override {
        std::vector<fs::path> entries;
        for (const auto& entry : fs::directory_iterator(workspace)) entries.push_back(entry.path());
        // An empty workspace or one with two entries is refused alike.
        if (entries.size() != 1)
            return std::unexpected(
                untrusted("That Windows download must contain exactly one VST3 plug-in."));
        const fs::path module = HUB_TRY(check_vst3_bundle(entries.front()));
        return InspectedPackage{entries.front(), module};
    }

    Result<fs::path> check_vst3_bundle(const fs::path& bundle) const override {
        std::error_code error;
        if (!fs::is_directory(bundle, error) || bundle.extension() != ".vst3")
            return std::unexpected(untrusted("That Windows plug-in is not a VST3 bundle."));
        // For a bundle named A.vst3 the module is A.vst3/Contents/x86_64-win/A.vst3.
        const fs::path module = bundle / "Contents" / "x86_64-win" / bundle.filename();
        if (!fs::is_regular_file(module, error))
            return std::unexpected(untrusted(
                "That Windows plug-in has no 64-bit VST3 module in the standard location."));
        return module;
    }

    Result<AuthenticodeSigner> verify_authenticode(const fs::path& path) const override {
        // First line "crash" fakes a failing check tool; "signed:" followed by a subject passes,
        // e.g. "signed:X" gives subject "X" and "X (AB12)" as its second field.
        const std::string first = line_of(path, 0);
        if (first == "crash")
            return std::unexpected(internal_error("could not run \"powershell.exe\": not found"));
        if (!first.starts_with("signed:"))
            return std::unexpected(untrusted("That Windows plug-in is not signed."));
        const std::string subject = first.substr(7);
        return AuthenticodeSigner{subject, subject + " (AB12)"};
    }

    std::optional<std::string> read_module_version(const fs::path& module) const override {
        // The second line must begin with "version:"; "version:1.0.0" yields "1.0.0".
        const std::string second = line_of(module, 1);
        if (!second.starts_with("version:")) return std::nullopt;
        return second.substr(8);
    }
};

}  // namespace

const package_checks::PackageChecks& fake_package_checks() {
    // One static instance shared by every caller for the life of the program.
    static const FakePackageChecks checks;
    return checks;
}

fs::path make_bundle(const fs::path& folder, const std::string& name, const std::string& module) {
    const fs::path bundle = folder / name;
    fs::create_directories(bundle / "Contents" / "x86_64-win");
    fs::create_directories(bundle / "Contents" / "Resources");
    // The module text lands where check_vst3_bundle looks for it, so lines such as a "signed:"
    // line followed by a "version:" line drive the fake's answers.
    std::ofstream(bundle / "Contents" / "x86_64-win" / name) << module;
    std::ofstream(bundle / "Contents" / "Resources" / "skin.txt") << "skin of " << name;
    return bundle;
}

std::string stage_package(const fs::path& staging, const std::string& sha,
                          const fs::path& content) {
    fs::create_directories(staging);
    // The "zip" holds only the content folder's path; sha is not computed from the bytes and is
    // returned unchanged.
    std::ofstream(staging / (sha + ".zip")) << content.string();
    return sha;
}

}  // namespace hub::install::testing
