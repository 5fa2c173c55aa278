#include "package_checks/package_checks.hpp"

#include <atomic>

#include "base/try.hpp"
#include "package_checks/authenticode.hpp"
#include "package_checks/package_extraction.hpp"
#include "platform/files/work_folder.hpp"
#include "platform/process/work_names.hpp"

namespace hub::package_checks {

namespace {

namespace fs = std::filesystem;

// Numbers the .verify- folders made by every check in this process.
std::atomic<std::uint64_t> VERIFY_FOLDER_COUNTER{0};

class SystemPackageChecks final : public PackageChecks {
  public:
    Status extract_windows_package(const fs::path& zip,
                                   const platform::FolderHandle& workspace) const override {
        return package_checks::extract_windows_package(zip, workspace);
    }
    Result<InspectedPackage> inspect_windows_package(const fs::path& workspace) const override {
        return package_checks::inspect_windows_package(workspace);
    }
    Result<fs::path> check_vst3_bundle(const fs::path& bundle) const override {
        return package_checks::check_vst3_bundle(bundle);
    }
    Result<AuthenticodeSigner> verify_authenticode(const fs::path& path) const override {
        return package_checks::verify_authenticode(path);
    }
    std::optional<std::string> read_module_version(const fs::path& module) const override {
        return package_checks::read_module_version(module);
    }
};

}  // namespace

Result<AuthenticodeSigner> PackageChecks::check_windows_package(const fs::path& zip,
                                                                platform::FileOps& ops) const {
    const fs::path folder = zip.parent_path();
    if (folder.empty())
        return std::unexpected(internal_error("the staged Windows package has no directory"));
    auto made = platform::WorkFolder::create_in(folder, ".verify-", VERIFY_FOLDER_COUNTER, ops);
    if (!made) return std::unexpected(workspace_not_created(made.error().description));
    const platform::WorkFolder work = std::move(*made);
    HUB_TRY(extract_windows_package(zip, work.handle()));
    // Read through the folder held, whatever is done to its name meanwhile.
    const InspectedPackage package = HUB_TRY(inspect_windows_package(work.handle().held_path()));
    return verify_authenticode(package.module);
}

std::optional<std::string> PackageChecks::read_product_version(const fs::path& bundle) const {
    auto module = check_vst3_bundle(bundle);
    // A bundle whose layout is refused has no version, rather than an error.
    if (!module) return std::nullopt;
    return read_module_version(*module);
}

Result<std::optional<std::string>> PackageChecks::bundle_signer(const fs::path& bundle) const {
    const auto module = check_vst3_bundle(bundle);
    // A layout refusal is put into the same result as a signature refusal, so both are judged by
    // error kind below.
    auto signer = module ? verify_authenticode(*module)
                         : Result<AuthenticodeSigner>(std::unexpected(module.error()));
    if (signer) return std::move(signer->subject);
    // Untrusted covers both layout and signature refusals; any other kind, such as an internal
    // error from the walk or from running the signature check, is propagated.
    if (signer.error().kind == ErrorKind::Untrusted) return std::nullopt;
    return std::unexpected(std::move(signer).error());
}

const PackageChecks& system_package_checks() {
    // A function-local static is built once, thread-safely, on the first call and lives until the
    // program ends.
    static const SystemPackageChecks checks;
    return checks;
}

}  // namespace hub::package_checks
