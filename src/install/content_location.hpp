#pragma once
// The content folder in effect as installs use it: links above it (a linked home folder, a samples
// disk linked into the home folder) are the user's own layout and are resolved once; from the
// content folder itself down, no link or file may stand where a folder belongs.

#include <filesystem>
#include <vector>

#include "base/hub_error.hpp"
#include "platform/app_services.hpp"

namespace hub::install {

// The content folder in effect with every link above it resolved; the folder's own name is kept,
// so a link at the content folder itself stays visible to the checks below.
[[nodiscard]] Result<std::filesystem::path> resolved_content_folder(platform::AppServices& app);

// `path`, its parent, and so on up to and including `top`, which `path` lies in (or equals).
std::vector<std::filesystem::path> folders_up_to(const std::filesystem::path& top,
                                                 const std::filesystem::path& path);

}  // namespace hub::install
