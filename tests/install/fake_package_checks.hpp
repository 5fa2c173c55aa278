#pragma once
// A stand-in for the package checks, so that the installer, state and uninstall logic run against
// bundles laid out by hand, and the bundles and packages it reads. A module file here is text: its
// first line "signed:{subject}" (or "unsigned", or "crash" for a verifier that cannot run) and an
// optional second line "version:{text}". Real signed modules are exercised through the package
// checks' own tests and the commands' tests.

#include <filesystem>
#include <string>

#include "package_checks/package_checks.hpp"

namespace hub::install::testing {

// Pass this where the installer takes its package checks.
const package_checks::PackageChecks& fake_package_checks();

inline constexpr const char* OUR_SUBJECT =
    "CN=ZORVA Works Test, O=ZORVA Works, L=Here, S=There, C=DE";
inline constexpr const char* OTHER_SUBJECT = "CN=Someone Else, O=Else, L=Far, S=Away, C=FR";

inline std::string signed_module(const std::string& subject, const std::string& version = "") {
    return "signed:" + subject + (version.empty() ? "" : "\nversion:" + version);
}

// The stand-in's checks with another extraction: a test overrides `extract_windows_package`.
class ChecksWithOwnExtraction : public package_checks::PackageChecks {
  public:
    Result<package_checks::InspectedPackage> inspect_windows_package(
        const std::filesystem::path& workspace) const override {
        return fake_package_checks().inspect_windows_package(workspace);
    }
    Result<std::filesystem::path> check_vst3_bundle(
        const std::filesystem::path& bundle) const override {
        return fake_package_checks().check_vst3_bundle(bundle);
    }
    Result<package_checks::AuthenticodeSigner> verify_authenticode(
        const std::filesystem::path& path) const override {
        return fake_package_checks().verify_authenticode(path);
    }
    std::optional<std::string> read_module_version(
        const std::filesystem::path& module) const override {
        return fake_package_checks().read_module_version(module);
    }
};

// folder/name with Contents/x86_64-win/name holding `module` and one resource file.
std::filesystem::path make_bundle(const std::filesystem::path& folder, const std::string& name,
                                  const std::string& module);

// Writes "{sha}.zip" in `staging` standing for a package whose content is the folder `content`
// (the stand-in's extraction copies that folder).
std::string stage_package(const std::filesystem::path& staging, const std::string& sha,
                          const std::filesystem::path& content);

}  // namespace hub::install::testing
