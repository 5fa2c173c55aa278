// Entries of the preference and folder commands: their tasks run on the blocking pool (they read
// and write files, and the folder picker waits for the person).

#include "preferences/folders.hpp"
#include "preferences/preference_changes.hpp"
#include "records/preference_records.hpp"
#include "shell/commands/commands.hpp"

namespace hub::shell::commands {

// Every preference entry runs its task on the blocking pool. All but reveal_location answer with
// the settings view, so the page gets the settings back after each change.
asio::awaitable<void> get_settings(Call& call) {
    auto args = call.read<App>("app");
    if (!args) co_return;
    co_await call.answer_blocking(preferences::settings_view, *args,
                                  records::settings_view_response);
}

asio::awaitable<void> set_theme(Call& call) {
    // theme is read through theme_from_value, and a value it cannot read refuses the call before
    // the task runs.
    auto args = call.read<App, records::Theme>("app", "theme");
    if (!args) co_return;
    co_await call.answer_blocking(preferences::set_theme, *args, records::settings_view_response);
}

asio::awaitable<void> choose_location(Call& call) {
    auto args = call.read<App, records::Location>("app", "location");
    if (!args) co_return;
    co_await call.answer_blocking(preferences::choose_location, *args,
                                  records::settings_view_response);
}

asio::awaitable<void> restore_default_locations(Call& call) {
    auto args = call.read<App>("app");
    if (!args) co_return;
    co_await call.answer_blocking(preferences::restore_default_locations, *args,
                                  records::settings_view_response);
}

asio::awaitable<void> reveal_location(Call& call) {
    auto args = call.read<App, records::Location>("app", "location");
    if (!args) co_return;
    // No writer is passed: unlike the other entries here, the result is not written as a settings
    // view.
    co_await call.answer_blocking(preferences::reveal_location, *args);
}

}  // namespace hub::shell::commands
