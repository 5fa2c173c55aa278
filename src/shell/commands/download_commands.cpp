// Entries of the download commands: read the arguments in table order, run the download,
// answer once.

#include "download/download_commands.hpp"

#include "records/download_records.hpp"
#include "shell/commands/commands.hpp"

namespace hub::shell::commands {

asio::awaitable<void> download_product(Call& call) {
    auto state = call.shared<auth::ApiState>("auth");
    if (!state) co_return;
    auto slug = call.text("productSlug");
    if (!slug) co_return;
    auto staged = co_await download::download_product(call.app(), *state, std::move(*slug));
    call.answer(staged ? Result<std::string>(records::staged_download_response(*staged))
                       : std::unexpected(staged.error()));
}

asio::awaitable<void> download_factory(Call& call) {
    auto state = call.shared<auth::ApiState>("auth");
    if (!state) co_return;
    auto slug = call.text("productSlug");
    if (!slug) co_return;
    auto reuse = call.boolean("reuseInstalled");
    if (!reuse) co_return;
    auto factory =
        co_await download::download_factory(call.app(), *state, std::move(*slug), *reuse);
    call.answer(factory ? Result<std::string>(records::factory_download_response(*factory))
                        : std::unexpected(factory.error()));
}

asio::awaitable<void> reveal_staged(Call& call) {
    auto sha256 = call.text("sha256");
    if (!sha256) co_return;
    auto shown = download::reveal_staged(call.app(), *sha256);
    call.answer(shown ? Result<std::string>("null") : std::unexpected(shown.error()));
}

}  // namespace hub::shell::commands
