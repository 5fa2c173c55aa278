/*
 * Brings the package a ticket describes into the staging folder. The ticket and folder are
 * checked, stale partial files are swept, and this download's partial name is registered so that
 * later sweeps leave it alone until the guard ends with the coroutine. Either a staged copy
 * matching the ticket's hash and size is reused, or the body is fetched into the partial file.
 * stage_and_verify then compares the digest with the ticket, renames the partial to the hash-named
 * package and verifies it. Failures before the rename delete the partial; after it, the package is
 * deleted only when verification judges it Untrusted.
 */
#include "download/download_to_staging.hpp"

#include <filesystem>

#include "base/paths.hpp"
#include "base/try.hpp"
#include "download/active_downloads.hpp"
#include "download/body_stream.hpp"
#include "download/download_client.hpp"
#include "download/staged_copy.hpp"
#include "download/ticket.hpp"
#include "download/verification.hpp"
#include "platform/files/file_ops.hpp"
#include "platform/files/stream_file.hpp"
#include "platform/process/work_names.hpp"
#include "preferences/folders.hpp"
#include "runtime/run_blocking.hpp"

namespace hub::download {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view UNEXPECTED_LINK =
    "The download was pointed somewhere unexpected and has been stopped.";
constexpr std::string_view HASH_MISMATCH =
    "The download does not match the authenticated release hash.";
constexpr std::string_view STAGED_FILE_GONE =
    "The completed download or its folder is no longer available. Check that the download drive is "
    "connected and "
    "review Windows Security's Protection history, then retry. You can choose a different download "
    "folder in "
    "Preferences.";

// Deletes a file on the blocking pool; its failure, also a file that was never created, is ignored.
asio::awaitable<void> delete_file(runtime::BlockingPool& blocking, const fs::path& path) {
    (void)co_await runtime::run_blocking(blocking, [&path] { (void)platform::remove_file(path); });
}

// Step 7: the link test, the client, and the body into the partial file.
asio::awaitable<Result<digest::Sha256Digest>> fetch_package(
    const records::Ticket& ticket, platform::AppServices& app, runtime::BlockingPool& blocking,
    http::TransferEngine& transfers, const fs::path& partial, const std::string& progress_slug,
    bool factory) {
    // Tested before any client is built. The partial is deleted although nothing was written,
    // since delete_file ignores a file that was never created.
    if (!is_trusted_download_url(ticket.url)) {
        co_await delete_file(blocking, partial);
        co_return std::unexpected(hub_error(ErrorKind::Untrusted, UNEXPECTED_LINK));
    }
    auto client = build_download_client();
    if (!client) {
        co_await delete_file(blocking, partial);
        co_return std::unexpected(hub_error_from_http(client.error()));
    }
    // One progress source per fetch, with the ticket's byte_size as the total.
    ProgressEvents progress(app, progress_slug, ticket.byte_size, factory);
    auto digest = co_await stream_to_partial(transfers, blocking, std::move(*client), ticket.url,
                                             partial, ticket.byte_size, progress);
    // stream_to_partial closes but keeps the partial on failure, so it is removed here.
    if (!digest) co_await delete_file(blocking, partial);
    co_return digest;
}

HubError rename_error(const platform::FileError& error) {
    // A missing file or folder gets the message about the download drive and folder; any other
    // failure carries the platform's description.
    if (error.not_found) return internal_error(std::string(STAGED_FILE_GONE));
    return internal_error("could not stage the download: " + error.description);
}

// After the bytes: the hash test, the rename to the package's name and the package's check.
asio::awaitable<Result<records::StagedDownload>> stage_and_verify(
    runtime::BlockingPool& blocking, records::Ticket& ticket, const fs::path& folder,
    const fs::path& partial, const digest::Sha256Digest& digest, bool reused,
    std::string& download_slug, bool factory) {
    const std::string hex = digest::digest_hex(digest);
    // A ticket without a hash skips this comparison; the package is still named by the computed
    // digest.
    if (ticket.sha256 && *ticket.sha256 != hex) {
        co_await delete_file(blocking, partial);
        co_return std::unexpected(hub_error(ErrorKind::Untrusted, HASH_MISMATCH));
    }
    const fs::path staged = staged_package_path(folder, hex);
    // A reused copy already lies at the staged name, and no partial was ever written for it.
    if (!reused) {
        auto renamed = co_await runtime::run_blocking(
            blocking, [&] { return platform::rename_file(partial, staged); });
        // Two layers: the outer result is the blocking job itself, the inner one the rename's file
        // error.
        if (!renamed || !*renamed) {
            co_await delete_file(blocking, partial);
            co_return std::unexpected(renamed ? rename_error(renamed->error()) : renamed.error());
        }
    }

    auto signer = co_await verify_staged(blocking, staged, download_slug, ticket.version, factory);
    if (!signer) {
        // Only a package found untrusted goes; after a failure of the check itself the package
        // may well be good and stays for the next attempt.
        if (signer.error().kind == ErrorKind::Untrusted) co_await delete_file(blocking, staged);
        co_return std::unexpected(signer.error());
    }

    // The version and file name are moved out of the ticket, so the ticket must not be read after
    // this point.
    records::StagedDownload result;
    result.product_slug = std::move(download_slug);
    result.version = std::move(ticket.version);
    result.file_name = std::move(ticket.file_name);
    result.sha256 = hex;
    result.byte_size = ticket.byte_size;
    result.path = path_text(staged);
    result.team_id = std::move(signer->subject);
    result.origin = std::move(signer->origin);
    co_return result;
}

}  // namespace

asio::awaitable<Result<records::StagedDownload>> download_to_staging(
    records::Ticket ticket, platform::AppServices& app, runtime::BlockingPool& blocking,
    http::TransferEngine& transfers, std::string download_slug, std::string progress_slug,
    bool factory) {
    HUB_CO_TRY(validate_download_ticket(ticket, download_slug, factory));
    const fs::path folder = HUB_CO_TRY(preferences::ensure_staging_folder(app));
    // Runs before this download's own partial is registered, and each entry still on the list is
    // skipped.
    sweep_stale_partials(folder);

    const fs::path partial =
        folder /
        (download_slug + "." + platform::process_work_tag(PARTIAL_NAME_COUNTER, '.') + ".partial");
    // Kept until the coroutine returns, so the name stays registered through fetching, renaming
    // and verification.
    const ActiveDownloadGuard guard = register_active_download(partial);

    auto reused = co_await runtime::run_blocking(
        blocking, [&] { return find_staged_copy(folder, ticket.sha256, ticket.byte_size); });
    const std::optional<digest::Sha256Digest> found = HUB_CO_TRY(std::move(reused));
    // With a reused copy the partial path is only passed along, never created.
    if (found)
        co_return co_await stage_and_verify(blocking, ticket, folder, partial, *found, true,
                                            download_slug, factory);

    auto fetched =
        co_await fetch_package(ticket, app, blocking, transfers, partial, progress_slug, factory);
    const digest::Sha256Digest received = HUB_CO_TRY(std::move(fetched));
    co_return co_await stage_and_verify(blocking, ticket, folder, partial, received, false,
                                        download_slug, factory);
}

}  // namespace hub::download
