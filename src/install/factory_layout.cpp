#include "install/factory_layout.hpp"

#include "base/try.hpp"
#include "base/utf8.hpp"

namespace hub::install {

namespace fs = std::filesystem;

// Walks a factory folder recursively and collects its files as paths relative to the root. A link
// anywhere fails the listing as untrusted, as does a tree deeper or larger than the limits.
// content_relative_path separately accepts a relative path only when every component is a plain,
// visible, UTF-8 name.
Status check_factory_layout(const fs::path& root, const fs::path& folder, unsigned depth,
                            FactoryList& list) {
    // The root is depth 0, so folders are allowed down to eight levels below it. The file count is
    // checked only as each folder is entered.
    if (depth > MAX_FACTORY_DEPTH || list.size() > MAX_FACTORY_FILES)
        return std::unexpected(hub_error(ErrorKind::Untrusted, "Unexpected factory layout."));
    std::error_code error;
    fs::directory_iterator it(folder, error);
    if (error) return std::unexpected(internal_error(error));
    for (; it != fs::directory_iterator(); it.increment(error)) {
        if (error) return std::unexpected(internal_error(error));
        // symlink_status is used so a link is judged as a link, never as what it points to.
        const fs::file_status status = it->symlink_status(error);
        if (error) return std::unexpected(internal_error(error));
        if (fs::is_symlink(status))
            return std::unexpected(
                hub_error(ErrorKind::Untrusted, "Linked factory content is not allowed."));
        if (fs::is_directory(status)) {
            HUB_TRY(check_factory_layout(root, it->path(), depth + 1, list));
        } else {
            // Anything that is neither a link nor a folder is listed as a file.
            list.push_back(it->path().lexically_relative(root));
        }
    }
    // A failed increment ends the loop at the end iterator, so its error is only seen here.
    if (error) return std::unexpected(internal_error(error));
    return {};
}

Result<FactoryList> list_factory_folder(const fs::path& root) {
    FactoryList list;
    HUB_TRY(check_factory_layout(root, root, 0, list));
    return list;
}

std::optional<fs::path> content_relative_path(const fs::path& path) {
    if (path.has_root_name() || path.has_root_directory()) return std::nullopt;
    fs::path accepted;
    for (const fs::path& component : path) {
        const std::string& name = component.native();
        // Rejects "a/../b", "./x" and ".hidden"; a backslash inside a component is refused as
        // well.
        if (name.empty() || name == "." || name == ".." || name.starts_with('.') ||
            !is_valid_utf8(name) || name.find_first_of("/\\") != std::string::npos)
            return std::nullopt;
        accepted /= component;
    }
    // An empty path has no components and is refused.
    if (accepted.empty()) return std::nullopt;
    return accepted;
}

}  // namespace hub::install
