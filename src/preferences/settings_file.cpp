#include "preferences/settings_file.hpp"

#include "preferences/app_folders.hpp"
#include "preferences/owned_files.hpp"
#include "records/utf8.hpp"
#include "shell/error/try.hpp"

namespace hub::preferences {

namespace fs = std::filesystem;

Result<fs::path> settings_path(platform::AppServices&) {
    auto folder = app_data_folder();
    if (!folder)
        return std::unexpected(internal_error("no application data directory: " + folder.error()));
    HUB_TRY(create_folder(*folder));
    return *folder / SETTINGS_FILE;
}

records::Settings load_settings(platform::AppServices& app) {
    auto path = settings_path(app);
    if (!path) return {};
    const auto text = read_whole_file(*path);
    if (!text || !records::is_valid_utf8(*text)) return {};
    auto settings = records::parse_settings(*text);
    if (!settings) return {};
    return std::move(*settings);
}

Status save_settings(platform::AppServices& app, const records::Settings& settings) {
    auto held = lock_preferences();
    return save_settings(app, settings, held);
}

Status save_settings(platform::AppServices& app, const records::Settings& settings,
                     const PreferencesLock&) {
    const fs::path target = HUB_TRY(settings_path(app));
    const std::string text = records::settings_file_text(settings);
    const fs::path temp = temp_sibling(target);
    if (auto error = write_whole_file(temp, text))
        return std::unexpected(
            internal_error(std::string(SAVE_FAILED) + describe_error_code(error)));
    std::error_code moved;
    fs::rename(temp, target, moved);
    if (moved) {
        std::error_code ignored;
        fs::remove(temp, ignored);
        return std::unexpected(
            internal_error(std::string(SAVE_FAILED) + describe_error_code(moved)));
    }
    return {};
}

}  // namespace hub::preferences
