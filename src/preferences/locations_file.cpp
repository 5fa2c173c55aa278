/*
 * Writes a small JSON file under the APPDATA folder that records the content and plug-in folders
 * in effect, replacing it through a temporary sibling. The one-argument record_locations takes the
 * preferences lock and then calls the overload that requires the lock held.
 */
#include "preferences/locations_file.hpp"

#include "base/paths.hpp"
#include "base/try.hpp"
#include "platform/files/owned_file.hpp"
#include "preferences/app_folders.hpp"
#include "preferences/folders.hpp"
#include "preferences/settings_file.hpp"
#include "records/json_writer.hpp"

namespace hub::preferences {

namespace fs = std::filesystem;
using records::Location;

// Keys come out in the order written: content_dir, plugin_dir, then the version number v.
std::string locations_file_text(std::string_view content_dir, std::string_view plugin_dir) {
    std::string out;
    records::JsonWriter w(out, records::JsonWriter::Layout::Pretty);
    w.begin_object();
    w.key("content_dir");
    w.string(content_dir);
    w.key("plugin_dir");
    w.string(plugin_dir);
    w.key("v");
    w.unsigned_number(LOCATIONS_VERSION);
    w.end_object();
    return out;
}

Status record_locations(platform::AppServices& app) {
    auto held = lock_preferences();
    return record_locations(app, held);
}

// The unnamed lock parameter only shows that the caller holds the preferences lock.
Status record_locations(platform::AppServices& app, const PreferencesLock&) {
    const auto app_data = variable_folder("APPDATA");
    // This fails when APPDATA is set but empty, or when it is unset and there is no configuration
    // folder.
    if (!app_data) return std::unexpected(internal_error(std::string(NO_APP_DATA)));
    const fs::path folder = *app_data / LOCATIONS_FOLDER;
    HUB_TRY(create_folder(folder));

    // Both folders from one reading, so the file never mixes two versions of settings.json.
    const records::Settings settings = load_settings(app);
    const fs::path content = HUB_TRY(folder_in_effect(settings, Location::Content));
    const fs::path plugin = HUB_TRY(folder_in_effect(settings, Location::Plugin));

    const fs::path target = folder / LOCATIONS_FILE;
    // Written again from settings.json at every start and every change of folders.
    auto replaced =
        platform::replace_file(target, platform::temp_sibling(target),
                               locations_file_text(path_text(content), path_text(plugin)),
                               platform::Durability::Rewritten);
    if (!replaced)
        return std::unexpected(
            internal_error(std::string(RECORD_FAILED) + replaced.error().description));
    return {};
}

HubError discard_locations_temp(const fs::path& temp, const std::error_code& error) {
    std::error_code ignored;
    // A failure to remove the temporary file is ignored, and the error returned describes the
    // original failure.
    fs::remove(temp, ignored);
    return internal_error(std::string(RECORD_FAILED) + describe_error_code(error));
}

}  // namespace hub::preferences
