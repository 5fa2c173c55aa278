#pragma once
// What the preference and folder commands do. Every change goes one way: under the preferences
// lock, read settings.json, change it, save it and, after a folder change, record the locations;
// then answer the view of what is now stored.

#include <functional>
#include <string_view>

#include "base/hub_error.hpp"
#include "platform/app_services.hpp"
#include "records/enums.hpp"
#include "records/preference_records.hpp"

namespace hub::preferences {

enum class AfterSave { Nothing, RecordLocations };

[[nodiscard]] Result<records::SettingsView> change_settings(
    platform::AppServices& app, const std::function<void(records::Settings&)>& change,
    AfterSave after);

// The folder picker's title for a location.
std::string_view picker_title(records::Location location);

[[nodiscard]] Result<records::SettingsView> set_theme(platform::AppServices& app,
                                                      records::Theme theme);
// Shows the picker (the calling thread waits for it), tests the folder and stores it.
[[nodiscard]] Result<records::SettingsView> choose_location(platform::AppServices& app,
                                                            records::Location location);
[[nodiscard]] Result<records::SettingsView> restore_default_locations(platform::AppServices& app);
// Creates the folder in effect and shows it selected in its parent.
[[nodiscard]] Status reveal_location(platform::AppServices& app, records::Location location);

}  // namespace hub::preferences
