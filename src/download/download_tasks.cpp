#include "download/download_tasks.hpp"

#include <algorithm>
#include <filesystem>

#include "base/try.hpp"
#include "digest/sha256.hpp"
#include "download/download_to_staging.hpp"
#include "download/staged_copy.hpp"
#include "download/ticket.hpp"
#include "download/verification.hpp"
#include "preferences/folders.hpp"

namespace hub::download {

namespace {

bool is_product_slug(std::string_view slug) {
    return slug.size() >= 2 && slug.size() <= 48 &&
           std::all_of(slug.begin(), slug.end(), [](char c) {
               return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
           });
}

}  // namespace

asio::awaitable<Result<records::StagedDownload>> download_product(platform::AppServices& app,
                                                                  runtime::BlockingPool& blocking,
                                                                  auth::ApiState& auth,
                                                                  http::TransferEngine& transfers,
                                                                  std::string product_slug) {
    if (!is_product_slug(product_slug))
        co_return std::unexpected(internal_error("that product cannot be downloaded"));
    auto ticket = co_await request_download_ticket(auth, product_slug, false);
    if (!ticket) co_return std::unexpected(ticket.error());
    std::string progress_slug = product_slug;
    co_return co_await download_to_staging(std::move(*ticket), app, blocking, transfers,
                                           std::move(product_slug), std::move(progress_slug),
                                           false);
}

asio::awaitable<Result<records::FactoryDownload>> download_factory(
    platform::AppServices& app, runtime::BlockingPool& blocking, auth::ApiState& auth,
    http::TransferEngine& transfers, std::string product_slug, bool reuse_installed) {
    if (product_slug != FACTORY_PRODUCT_SLUG) co_return records::FactoryDownload{};
    auto ticket = co_await request_download_ticket(auth, std::move(product_slug), true);
    if (!ticket) co_return std::unexpected(ticket.error());
    if (auto valid = validate_download_ticket(*ticket, FACTORY_CONTENT_SLUG, true); !valid)
        co_return std::unexpected(valid.error());
    if (reuse_installed) {
        const std::string slug(FACTORY_PRODUCT_SLUG);
        auto installed = co_await installed_factory_library(app, blocking, slug);
        if (!installed) co_return std::unexpected(installed.error());
        if (*installed && (*installed)->version == ticket->version)
            co_return records::FactoryCurrent{std::string(FACTORY_CONTENT_SLUG), ticket->version};
    }
    std::string download_slug(FACTORY_CONTENT_SLUG);
    std::string progress_slug(FACTORY_PRODUCT_SLUG);
    auto staged =
        co_await download_to_staging(std::move(*ticket), app, blocking, transfers,
                                     std::move(download_slug), std::move(progress_slug), true);
    if (!staged) co_return std::unexpected(staged.error());
    co_return records::FactoryStaged{std::move(*staged)};
}

Status reveal_staged(platform::AppServices& app, std::string_view sha256) {
    if (!digest::is_sha256_hex(sha256)) return std::unexpected(internal_error("not a staged file"));
    const std::filesystem::path folder = HUB_TRY(preferences::ensure_staging_folder(app));
    const std::filesystem::path path = staged_package_path(folder, sha256);
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return std::unexpected(internal_error("that download is no longer on this computer"));
    if (auto revealed = app.reveal(path); !revealed)
        return std::unexpected(internal_error(revealed.error().message));
    return {};
}

}  // namespace hub::download
