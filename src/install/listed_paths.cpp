/*
 * Classifies listed paths without following links and checks the folders between a product folder
 * and a listed file. components_inside cuts a listed path down to its part below the folder and
 * refuses any part that could climb out or name a drive. folders_on_the_way then checks each
 * folder along that part and caches the plain ones in the caller's set across calls.
 */
#include "install/listed_paths.hpp"

#include <system_error>

#include "install/path_compare.hpp"

namespace hub::install {

namespace fs = std::filesystem;

EntryKind entry_kind(const fs::path& path) {
    std::error_code error;
    const fs::file_status own = fs::symlink_status(path, error);
    // A missing entry is told apart before any other error, which reads as Unreadable.
    if (own.type() == fs::file_type::not_found) return EntryKind::Missing;
    if (error) return EntryKind::Unreadable;
    if (fs::is_symlink(own)) return EntryKind::Link;
    if (fs::is_directory(own)) return EntryKind::PlainFolder;
    return EntryKind::PlainFile;
}

std::optional<std::vector<std::string>> components_inside(std::string_view file,
                                                          std::string_view folder) {
    const auto outer = path_components(folder);
    auto inner = path_components(file);
    // Example: the file "lib/a/b" in the folder "lib" gives {"a","b"}, while "lib" itself or
    // "lib2/x" gives none.
    if (inner.size() <= outer.size() || !std::equal(outer.begin(), outer.end(), inner.begin()))
        return std::nullopt;
    inner.erase(inner.begin(), inner.begin() + static_cast<std::ptrdiff_t>(outer.size()));
    for (const auto& part : inner)
        if (part == ".." || part == "/" || part.find(':') != std::string::npos) return std::nullopt;
    return inner;
}

fs::path joined(const fs::path& folder, const std::vector<std::string>& inner) {
    fs::path out = folder;
    for (const auto& part : inner) out /= part;
    return out;
}

WayCheck folders_on_the_way(const fs::path& folder, const std::vector<std::string>& inner,
                            std::set<fs::path>& plain_folders) {
    fs::path on_the_way = folder;
    // The last component is the entry itself, so only the components before it are checked; an
    // entry of one component checks nothing and counts as Plain.
    for (std::size_t i = 0; i + 1 < inner.size(); ++i) {
        on_the_way /= inner[i];
        if (plain_folders.contains(on_the_way)) continue;
        switch (entry_kind(on_the_way)) {
            case EntryKind::PlainFolder:
                plain_folders.insert(on_the_way);
                break;
            case EntryKind::Missing:
                return WayCheck::Missing;
            default:
                return WayCheck::NotPlain;
        }
    }
    return WayCheck::Plain;
}

}  // namespace hub::install
