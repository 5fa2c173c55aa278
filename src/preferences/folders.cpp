/*
 * Resolves the download, plug-in and content folders. A folder stored in settings wins; otherwise
 * a per-location default is built from the application-data or platform folders. Each public
 * getter loads settings once and goes through folder_in_effect, and settings_view resolves all
 * three from one load.
 */
#include "preferences/folders.hpp"

#include "base/paths.hpp"
#include "base/try.hpp"
#include "preferences/app_folders.hpp"
#include "preferences/settings_file.hpp"

namespace hub::preferences {

namespace fs = std::filesystem;
using records::Location;

namespace {

Result<fs::path> default_folder(Location location) {
    switch (location) {
        case Location::Download:
            // The staging folder sits directly under the local application data folder.
            return HUB_TRY(app_local_data_folder()) / STAGING_FOLDER_NAME;
        case Location::Plugin:
            // With LOCALAPPDATA set to C:\Users\me\AppData\Local, this gives
            // C:\Users\me\AppData\Local\Programs\Common\VST3. When the variable is unset, it gives
            // ~/.vst3.
            return default_folder_under("LOCALAPPDATA", fs::path("Programs") / "Common" / "VST3",
                                        linux_plugin_folder());
        case Location::Content:
            return default_folder_under("APPDATA", fs::path("ZORVA Works") / "Content",
                                        linux_content_folder());
    }
    // This is reached only for a value outside the three enumerators.
    return std::unexpected(internal_error("unknown location"));
}

}  // namespace

const std::optional<std::string>& stored_folder(const records::Settings& settings,
                                                Location location) {
    switch (location) {
        case Location::Download:
            return settings.download_dir;
        case Location::Plugin:
            return settings.plugin_dir;
        case Location::Content:
            // Content falls out of the switch, so any other value also maps to content_dir.
            break;
    }
    return settings.content_dir;
}

std::optional<std::string>& stored_folder(records::Settings& settings, Location location) {
    // Reuses the const overload so both overloads pick the same field. settings is non-const here,
    // so the reference returned may be written.
    return const_cast<std::optional<std::string>&>(
        stored_folder(static_cast<const records::Settings&>(settings), location));
}

Result<fs::path> folder_in_effect(const records::Settings& settings, Location location) {
    // A stored folder is used exactly as stored; it was tested when it was chosen.
    if (const auto& stored = stored_folder(settings, location)) return fs::path(*stored);
    return default_folder(location);
}

Result<fs::path> location_folder(platform::AppServices& app, Location location) {
    return folder_in_effect(load_settings(app), location);
}

Result<fs::path> staging_folder(platform::AppServices& app) {
    return location_folder(app, Location::Download);
}

Result<fs::path> plugin_folder(platform::AppServices& app) {
    return location_folder(app, Location::Plugin);
}

Result<fs::path> content_folder(platform::AppServices& app) {
    return location_folder(app, Location::Content);
}

Result<fs::path> ensure_staging_folder(platform::AppServices& app) {
    fs::path folder = HUB_TRY(staging_folder(app));
    // Only this getter creates its folder; the other getters return the path whether or not it
    // exists.
    HUB_TRY(create_folder(folder));
    return folder;
}

Result<records::SettingsView> settings_view(platform::AppServices& app) {
    const records::Settings settings = load_settings(app);
    records::SettingsView view;
    view.theme = settings.theme;
    view.download_dir = path_text(HUB_TRY(folder_in_effect(settings, Location::Download)));
    view.plugin_dir = path_text(HUB_TRY(folder_in_effect(settings, Location::Plugin)));
    view.content_dir = path_text(HUB_TRY(folder_in_effect(settings, Location::Content)));
    // This is true only when none of the three folders is stored, even if a stored folder equals
    // its default.
    view.locations_are_default =
        !settings.download_dir && !settings.plugin_dir && !settings.content_dir;
    return view;
}

}  // namespace hub::preferences
