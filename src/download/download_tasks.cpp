/*
 * Runs the download commands on top of download_to_staging. A product download checks its slug,
 * requests a ticket and stages the package under that slug; the factory download requests its
 * ticket, validates it against FACTORY_CONTENT_SLUG and either answers FactoryCurrent, when reuse
 * is allowed and the installed library already has the ticket's version, or stages a fresh copy.
 * reveal_staged locates a staged package by its hexadecimal hash and asks the platform to show it.
 * Failures travel up unchanged through HUB_CO_TRY and HUB_TRY.
 */
#include "download/download_tasks.hpp"

#include <filesystem>

#include "base/product_slug.hpp"
#include "base/sha256_hex.hpp"
#include "base/try.hpp"
#include "download/download_to_staging.hpp"
#include "download/staged_copy.hpp"
#include "download/ticket.hpp"
#include "download/verification.hpp"
#include "preferences/folders.hpp"

namespace hub::download {

asio::awaitable<Result<records::StagedDownload>> download_product(platform::AppServices& app,
                                                                  runtime::BlockingPool& blocking,
                                                                  auth::ApiState& auth,
                                                                  http::TransferEngine& transfers,
                                                                  std::string product_slug) {
    // Checked before any ticket is requested, so an ill-formed slug costs no network round trip.
    if (!is_product_slug(product_slug))
        co_return std::unexpected(internal_error("that product cannot be downloaded"));
    auto requested = co_await request_download_ticket(auth, product_slug, false);
    records::Ticket ticket = HUB_CO_TRY(std::move(requested));
    // A product's package is staged and reported under the same slug; the factory download below
    // uses two different ones.
    std::string progress_slug = product_slug;
    co_return co_await download_to_staging(std::move(ticket), app, blocking, transfers,
                                           std::move(product_slug), std::move(progress_slug),
                                           false);
}

asio::awaitable<Result<records::FactoryDownload>> download_factory(
    platform::AppServices& app, runtime::BlockingPool& blocking, auth::ApiState& auth,
    http::TransferEngine& transfers, std::string product_slug, bool reuse_installed) {
    // Any other slug is not an error: it answers a default-constructed FactoryDownload.
    if (product_slug != FACTORY_PRODUCT_SLUG) co_return records::FactoryDownload{};
    auto requested = co_await request_download_ticket(auth, std::move(product_slug), true);
    records::Ticket ticket = HUB_CO_TRY(std::move(requested));
    // Validated here, ahead of the check inside download_to_staging, so the version compared below
    // comes from a ticket that has passed the test.
    HUB_CO_TRY(validate_download_ticket(ticket, FACTORY_CONTENT_SLUG, true));
    if (reuse_installed) {
        const std::string slug(FACTORY_PRODUCT_SLUG);
        auto looked_up = co_await installed_factory_library(app, blocking, slug);
        const auto installed = HUB_CO_TRY(std::move(looked_up));
        // Only an exact version match skips the download; no installed library, or any other
        // version, falls through to a fresh download.
        if (installed && installed->version == ticket.version)
            co_return records::FactoryCurrent{std::string(FACTORY_CONTENT_SLUG), ticket.version};
    }
    // The file is staged under the content slug while progress events carry the product slug.
    std::string download_slug(FACTORY_CONTENT_SLUG);
    std::string progress_slug(FACTORY_PRODUCT_SLUG);
    auto staged =
        co_await download_to_staging(std::move(ticket), app, blocking, transfers,
                                     std::move(download_slug), std::move(progress_slug), true);
    records::StagedDownload done = HUB_CO_TRY(std::move(staged));
    co_return records::FactoryStaged{std::move(done)};
}

Status reveal_staged(platform::AppServices& app, std::string_view sha256) {
    // Checked as hexadecimal before it is built into a path.
    if (!is_sha256_hex(sha256)) return std::unexpected(internal_error("not a staged file"));
    const std::filesystem::path folder = HUB_TRY(preferences::ensure_staging_folder(app));
    const std::filesystem::path path = staged_package_path(folder, sha256);
    std::error_code error;
    // A status error is treated like a missing file and gets the same answer.
    if (!std::filesystem::is_regular_file(path, error))
        return std::unexpected(internal_error("that download is no longer on this computer"));
    if (auto revealed = app.reveal(path); !revealed)
        return std::unexpected(internal_error(revealed.error().message));
    return {};
}

}  // namespace hub::download
