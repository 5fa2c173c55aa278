/*
 * Preference commands funnel through change_settings, which under one preferences lock loads
 * settings.json, applies the caller's edit, saves it and, for folder changes, rewrites
 * locations.json with the same lock still held. choose_location runs the picker and the folder
 * check before any lock is taken; reveal_location only reads the folder in effect.
 */
#include "preferences/preference_changes.hpp"

#include "base/try.hpp"
#include "preferences/folder_check.hpp"
#include "preferences/folders.hpp"
#include "preferences/locations_file.hpp"
#include "preferences/settings_file.hpp"

namespace hub::preferences {

namespace fs = std::filesystem;
using records::Location;
using records::Settings;

Result<records::SettingsView> change_settings(platform::AppServices& app,
                                              const std::function<void(Settings&)>& change,
                                              AfterSave after) {
    {
        auto held = lock_preferences();
        Settings settings = load_settings(app);
        change(settings);
        HUB_TRY(save_settings(app, settings, held));
        // The locations file is rewritten only once the settings save has succeeded.
        if (after == AfterSave::RecordLocations) HUB_TRY(record_locations(app, held));
    }
    return settings_view(app);
}

std::string_view picker_title(Location location) {
    switch (location) {
        case Location::Download:
            return "Where should downloads be kept?";
        case Location::Plugin:
            return "Where should plug-ins be installed?";
        // Content, and any value outside the enumeration, falls through to the content title.
        case Location::Content:
            break;
    }
    return "Where should content be installed?";
}

Result<records::SettingsView> set_theme(platform::AppServices& app, records::Theme theme) {
    return change_settings(
        app, [&](Settings& s) { s.theme = theme; }, AfterSave::Nothing);
}

Result<records::SettingsView> choose_location(platform::AppServices& app, Location location) {
    const auto picked = app.pick_folder(picker_title(location));
    // A cancelled picker stores nothing and answers the current view.
    if (!picked) return settings_view(app);
    // A folder that fails the check is returned as an error before anything is loaded or saved.
    HUB_TRY(validate_folder(*picked));
    // Stored exactly as picked, even when it equals the default folder.
    return change_settings(
        app, [&](Settings& s) { stored_folder(s, location) = picked->native(); },
        AfterSave::RecordLocations);
}

Result<records::SettingsView> restore_default_locations(platform::AppServices& app) {
    return change_settings(
        app,
        [](Settings& s) {
            s.download_dir.reset();
            s.plugin_dir.reset();
            s.content_dir.reset();
        },
        AfterSave::RecordLocations);
}

Status reveal_location(platform::AppServices& app, Location location) {
    const fs::path folder = HUB_TRY(location_folder(app, location));
    std::error_code created;
    // Creating the folder first lets a folder that does not exist yet still be shown; an existing
    // folder is not an error.
    fs::create_directories(folder, created);
    if (created)
        return std::unexpected(
            internal_error("could not open that folder: " + describe_error_code(created)));
    if (auto shown = app.reveal(folder); !shown)
        return std::unexpected(internal_error(shown.error().message));
    return {};
}

}  // namespace hub::preferences
