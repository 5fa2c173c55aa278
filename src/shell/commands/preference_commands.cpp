// Entries of the preference and folder commands: read the arguments in table order, run the
// preferences' work, answer once.

#include "preferences/folders.hpp"
#include "preferences/preference_changes.hpp"
#include "records/preference_records.hpp"
#include "shell/commands/commands.hpp"

namespace hub::shell::commands {

namespace {

Result<std::string> view_answer(const Result<records::SettingsView>& view) {
    if (!view) return std::unexpected(view.error());
    return records::settings_view_response(*view);
}

}  // namespace

asio::awaitable<void> get_settings(Call& call) {
    call.answer(view_answer(preferences::settings_view(call.app())));
    co_return;
}

asio::awaitable<void> set_theme(Call& call) {
    auto args = call.read<records::Theme>("theme");
    if (!args) co_return;
    call.answer(view_answer(preferences::set_theme(call.app(), std::get<0>(*args))));
}

asio::awaitable<void> choose_location(Call& call) {
    auto args = call.read<records::Location>("location");
    if (!args) co_return;
    call.answer(view_answer(preferences::choose_location(call.app(), std::get<0>(*args))));
}

asio::awaitable<void> restore_default_locations(Call& call) {
    call.answer(view_answer(preferences::restore_default_locations(call.app())));
    co_return;
}

asio::awaitable<void> reveal_location(Call& call) {
    auto args = call.read<records::Location>("location");
    if (!args) co_return;
    auto shown = preferences::reveal_location(call.app(), std::get<0>(*args));
    if (!shown) {
        call.answer(std::unexpected(shown.error()));
        co_return;
    }
    call.answer(std::string("null"));
}

}  // namespace hub::shell::commands
