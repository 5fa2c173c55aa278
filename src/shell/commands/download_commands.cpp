// Entries of the download commands: read the arguments in table order, run the download,
// answer once.

#include "download/download_commands.hpp"

#include "records/download_records.hpp"
#include "shell/commands/commands.hpp"

namespace hub::shell::commands {

asio::awaitable<void> download_product(Call& call) {
    auto args = call.read<Shared<auth::ApiState>, Shared<http::TransferEngine>, std::string>(
        "auth", "transfers", "productSlug");
    if (!args) co_return;
    // No structured bindings: g++ 12 mishandles them across a co_await.
    auto& state = *std::get<0>(*args);
    auto& transfers = *std::get<1>(*args);
    auto staged = co_await download::download_product(call.app(), state, transfers,
                                                      std::move(std::get<2>(*args)));
    call.answer(staged ? Result<std::string>(records::staged_download_response(*staged))
                       : std::unexpected(staged.error()));
}

asio::awaitable<void> download_factory(Call& call) {
    auto args = call.read<Shared<auth::ApiState>, Shared<http::TransferEngine>, std::string, bool>(
        "auth", "transfers", "productSlug", "reuseInstalled");
    if (!args) co_return;
    auto& state = *std::get<0>(*args);
    auto& transfers = *std::get<1>(*args);
    const bool reuse = std::get<3>(*args);
    auto factory = co_await download::download_factory(call.app(), state, transfers,
                                                       std::move(std::get<2>(*args)), reuse);
    call.answer(factory ? Result<std::string>(records::factory_download_response(*factory))
                        : std::unexpected(factory.error()));
}

asio::awaitable<void> reveal_staged(Call& call) {
    auto args = call.read<std::string>("sha256");
    if (!args) co_return;
    auto shown = download::reveal_staged(call.app(), std::get<0>(*args));
    call.answer(shown ? Result<std::string>("null") : std::unexpected(shown.error()));
}

}  // namespace hub::shell::commands
