/*
 * Finds the content folder that installs use and lists the folders between a path and that folder.
 */
#include "install/content_location.hpp"

#include <system_error>

#include "base/try.hpp"
#include "preferences/folders.hpp"

namespace hub::install {

namespace fs = std::filesystem;

Result<fs::path> resolved_content_folder(platform::AppServices& app) {
    // A trailing separator leaves an empty filename, as in "/a/b/", so the parent "/a/b" is taken
    // instead.
    fs::path folder = HUB_TRY(preferences::content_folder(app)).lexically_normal();
    if (!folder.has_filename()) folder = folder.parent_path();
    if (!folder.has_parent_path() || folder.parent_path() == folder) return folder;
    std::error_code error;
    // Only the parent is resolved, so a link at the content folder itself is not followed.
    const fs::path above = fs::weakly_canonical(folder.parent_path(), error);
    if (error) return std::unexpected(internal_error(error));
    return above / folder.filename();
}

std::vector<fs::path> folders_up_to(const fs::path& top, const fs::path& path) {
    std::vector<fs::path> folders;
    // For top "/c" and path "/c/x/y" this gives "/c/x/y", "/c/x", "/c"; it also stops at a root or
    // at a name without a parent.
    for (fs::path at = path;; at = at.parent_path()) {
        folders.push_back(at);
        if (at == top || at == at.parent_path() || !at.has_parent_path()) break;
    }
    return folders;
}

}  // namespace hub::install
