#pragma once
// Bundles laid out by hand for the link-time stand-ins of the package checks.

#include <filesystem>
#include <string>

namespace hub::install::testing {

inline constexpr const char* OUR_SUBJECT =
    "CN=ZORVA Works Test, O=ZORVA Works, L=Here, S=There, C=DE";
inline constexpr const char* OTHER_SUBJECT = "CN=Someone Else, O=Else, L=Far, S=Away, C=FR";

inline std::string signed_module(const std::string& subject, const std::string& version = "") {
    return "signed:" + subject + (version.empty() ? "" : "\nversion:" + version);
}

// folder/name with Contents/x86_64-win/name holding `module` and one resource file.
std::filesystem::path make_bundle(const std::filesystem::path& folder, const std::string& name,
                                  const std::string& module);

// Writes "{sha}.zip" in `staging` standing for a package whose content is the folder `content`.
std::string stage_package(const std::filesystem::path& staging, const std::string& sha,
                          const std::filesystem::path& content);

}  // namespace hub::install::testing
