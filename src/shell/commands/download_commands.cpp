// Entries of the download commands.

#include "download/download_tasks.hpp"
#include "records/download_records.hpp"
#include "shell/commands/commands.hpp"

namespace hub::shell::commands {

// Parameters are read in the task's own order, because std::apply passes the tuple to
// download_product by position. The blocking pool and transfer engine come from the call and the
// shared values, and productSlug comes from the arguments.
asio::awaitable<void> download_product(Call& call) {
    auto args =
        call.read<App, Blocking, Shared<auth::ApiState>, Shared<http::TransferEngine>, std::string>(
            "app", "blocking", "auth", "transfers", "productSlug");
    if (!args) co_return;
    co_await call.answer_awaited(download::download_product, *args,
                                 records::staged_download_response);
}

asio::awaitable<void> download_factory(Call& call) {
    auto args =
        call.read<App, Blocking, Shared<auth::ApiState>, Shared<http::TransferEngine>, std::string,
                  bool>("app", "blocking", "auth", "transfers", "productSlug", "reuseInstalled");
    if (!args) co_return;
    co_await call.answer_awaited(download::download_factory, *args,
                                 records::factory_download_response);
}

// reveal_staged runs its task directly on the worker and answers it without a writer, unlike the
// two awaited downloads.
asio::awaitable<void> reveal_staged(Call& call) {
    auto args = call.read<App, std::string>("app", "sha256");
    if (!args) co_return;
    call.answer(std::apply(download::reveal_staged, *args));
}

}  // namespace hub::shell::commands
