/*
 * Tells whether an install record still describes the factory library on disk. The record must
 * carry the factory slug, the content kind, the factory's own path, a version and the marker file.
 * The library folder and the folder holding it must be plain folders, and every recorded file must
 * be a plain file inside the library.
 */
#include "install/factory_library.hpp"

#include <set>

#include "base/white_space.hpp"
#include "install/content_location.hpp"
#include "install/listed_paths.hpp"
#include "install/path_compare.hpp"

namespace hub::install {

namespace fs = std::filesystem;

namespace {

// The library folder and the content folder that holds it; links above that are the user's
// layout, resolved before the factory path is built.
bool plain_library_folders(const fs::path& factory) {
    // Covers the factory folder and its parent, the content folder.
    for (const fs::path& at : folders_up_to(factory.parent_path(), factory))
        if (entry_kind(at) != EntryKind::PlainFolder) return false;
    return true;
}

}  // namespace

fs::path factory_folder(const fs::path& content_folder) {
    return content_folder / package_checks::FACTORY_CONTENT_SLUG;
}

bool factory_record_complete(const records::Installed& record, const fs::path& factory) {
    const std::string_view folder_text = factory.native();
    if (record.product_slug != package_checks::FACTORY_CONTENT_SLUG ||
        record.kind != records::ItemKind::Content)
        return false;
    if (!same_path(record.path, folder_text)) return false;
    // A version made only of white space counts as none.
    if (trim_unicode_white_space(record.version).empty()) return false;
    const fs::path marker = factory / package_checks::FACTORY_MARKER_NAME;
    bool has_marker = false;
    // The marker must be among the recorded files; whether it exists on disk is checked in the
    // loop below.
    for (const auto& file : record.files)
        has_marker = has_marker || same_path(file, marker.native());
    if (!has_marker) return false;
    if (!plain_library_folders(factory)) return false;

    std::set<fs::path> plain_folders;
    for (const auto& file : record.files) {
        // A recorded file outside the library fails the whole record.
        const auto inner = components_inside(file, folder_text);
        if (!inner) return false;
        if (entry_kind(joined(factory, *inner)) != EntryKind::PlainFile) return false;
        // The same plain_folders set is passed for every file, and any folder on the way that is
        // not plain fails the record.
        if (folders_on_the_way(factory, *inner, plain_folders) != WayCheck::Plain) return false;
    }
    return true;
}

}  // namespace hub::install
