// Stand-in bodies until the content installer lands: content packages are refused, never
// trusted.

#include "install/content_route.hpp"

namespace hub::install {

namespace {
constexpr std::string_view NOT_IN_BUILD = "content packages cannot be installed by this build";
}

Result<CheckedContent> check_content_download(const std::filesystem::path&, std::string_view) {
    return std::unexpected(internal_error(std::string(NOT_IN_BUILD)));
}

Result<records::Installed> install_content_download(platform::AppServices&,
                                                    const std::filesystem::path&,
                                                    const std::filesystem::path&, std::string_view,
                                                    std::string_view, const PathSet&) {
    return std::unexpected(internal_error(std::string(NOT_IN_BUILD)));
}

}  // namespace hub::install
