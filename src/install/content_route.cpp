/*
 * Routes content downloads through signature checking. check_content_download only verifies the
 * staged package. install_content_download verifies it again, moving the payload into a workspace,
 * then hands the result to the content installer.
 */
#include "install/content_route.hpp"

#include "base/try.hpp"
#include "content_package/content_package.hpp"
#include "install/content_installer.hpp"

namespace hub::install {

Result<CheckedContent> check_content_download(const std::filesystem::path& staged,
                                              std::string_view content_slug) {
    // With no workspace the payload is not kept, so only the version and signer are returned.
    auto verified =
        HUB_TRY(content_package::verify_content_package(staged, content_slug, std::nullopt));
    return CheckedContent{std::move(verified.manifest.version), std::move(verified.signer)};
}

Result<records::Installed> install_content_download(platform::AppServices& app,
                                                    const std::filesystem::path& staged,
                                                    const platform::WorkName& workspace,
                                                    std::string_view slug, std::string_view kind,
                                                    const PathSet& previously_installed_files) {
    auto verified = HUB_TRY(content_package::verify_content_package(staged, slug, workspace));
    // When a payload is present, install_verified_content reads the members through the payload's
    // held folder rather than this path.
    const ContentInstallContext context{app, verified.payload->path(), std::string(slug),
                                        std::string(kind), previously_installed_files};
    return install_verified_content(context, std::move(verified));
}

}  // namespace hub::install
