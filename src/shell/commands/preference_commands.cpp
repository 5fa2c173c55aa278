// Entries of the preference and folder commands: read the arguments in table order, run the
// preferences' work on the blocking pool (it reads and writes files, and the folder picker
// waits for the person), answer once.

#include "preferences/folders.hpp"
#include "preferences/preference_changes.hpp"
#include "records/preference_records.hpp"
#include "runtime/run_blocking.hpp"
#include "shell/commands/commands.hpp"

namespace hub::shell::commands {

namespace {

Result<std::string> view_answer(const Result<records::SettingsView>& view) {
    if (!view) return std::unexpected(view.error());
    return records::settings_view_response(*view);
}

}  // namespace

asio::awaitable<void> get_settings(Call& call) {
    auto& app = call.app();
    auto view = co_await runtime::run_blocking([&app] { return preferences::settings_view(app); });
    call.answer(view_answer(view));
}

asio::awaitable<void> set_theme(Call& call) {
    auto args = call.read<records::Theme>("theme");
    if (!args) co_return;
    auto& app = call.app();
    const records::Theme theme = std::get<0>(*args);
    auto view = co_await runtime::run_blocking([&app, theme] { return preferences::set_theme(app, theme); });
    call.answer(view_answer(view));
}

asio::awaitable<void> choose_location(Call& call) {
    auto args = call.read<records::Location>("location");
    if (!args) co_return;
    auto& app = call.app();
    const records::Location location = std::get<0>(*args);
    auto view = co_await runtime::run_blocking(
        [&app, location] { return preferences::choose_location(app, location); });
    call.answer(view_answer(view));
}

asio::awaitable<void> restore_default_locations(Call& call) {
    auto& app = call.app();
    auto view = co_await runtime::run_blocking([&app] { return preferences::restore_default_locations(app); });
    call.answer(view_answer(view));
}

asio::awaitable<void> reveal_location(Call& call) {
    auto args = call.read<records::Location>("location");
    if (!args) co_return;
    auto& app = call.app();
    const records::Location location = std::get<0>(*args);
    auto shown = co_await runtime::run_blocking(
        [&app, location] { return preferences::reveal_location(app, location); });
    if (!shown) {
        call.answer(std::unexpected(shown.error()));
        co_return;
    }
    call.answer(std::string("null"));
}

}  // namespace hub::shell::commands
