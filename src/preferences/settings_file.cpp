/*
 * Locates, reads and replaces settings.json: any failure to find, read, decode or parse it yields
 * default settings, while a failed save comes back as an error.
 */
#include "preferences/settings_file.hpp"

#include "base/paths.hpp"
#include "base/try.hpp"
#include "base/utf8.hpp"
#include "platform/files/owned_file.hpp"
#include "preferences/app_folders.hpp"

namespace hub::preferences {

namespace fs = std::filesystem;

Result<fs::path> settings_path(platform::AppServices&) {
    const fs::path folder = HUB_TRY(app_data_folder());
    // The folder is created on every lookup, so a first save finds it in place.
    HUB_TRY(create_folder(folder));
    return folder / SETTINGS_FILE;
}

records::Settings load_settings(platform::AppServices& app) {
    auto path = settings_path(app);
    if (!path) return {};
    const auto text = platform::read_file(*path);
    // Text that is not valid UTF-8 is treated like a missing file.
    if (!text || !hub::is_valid_utf8(*text)) return {};
    auto settings = records::parse_settings(*text);
    if (!settings) return {};
    return std::move(*settings);
}

Status save_settings(platform::AppServices& app, const records::Settings& settings) {
    // std::mutex is not recursive: a caller that already holds the lock must use the overload
    // below instead.
    auto held = lock_preferences();
    return save_settings(app, settings, held);
}

Status save_settings(platform::AppServices& app, const records::Settings& settings,
                     const PreferencesLock&) {
    const fs::path target = HUB_TRY(settings_path(app));
    const std::string text = records::settings_file_text(settings);
    // The user's own choices, kept nowhere else.
    auto replaced = platform::replace_file(target, platform::temp_sibling(target), text,
                                           platform::Durability::WholeAfterCrash);
    if (!replaced)
        return std::unexpected(
            internal_error(std::string(SAVE_FAILED) + replaced.error().description));
    return {};
}

}  // namespace hub::preferences
