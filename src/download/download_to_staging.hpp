#pragma once
// One download from ticket to verified package in the download folder: the body of both
// download commands.

#include <asio/awaitable.hpp>
#include <atomic>
#include <cstdint>
#include <string>

#include "base/hub_error.hpp"
#include "http/transfer_engine.hpp"
#include "platform/app_services.hpp"
#include "records/download_records.hpp"
#include "runtime/blocking_pool.hpp"

namespace hub::download {

// Numbers the partial files of this process.
inline std::atomic<std::uint64_t> PARTIAL_NAME_COUNTER{0};

// `download_slug` names the partial file and the result and is the slug the ticket and the
// package are checked against; `progress_slug` names the progress events; `factory` selects
// the factory library's rules. The body arrives through `transfers`; its writes go to `blocking`.
asio::awaitable<Result<records::StagedDownload>> download_to_staging(
    records::Ticket ticket, platform::AppServices& app, runtime::BlockingPool& blocking,
    http::TransferEngine& transfers, std::string download_slug, std::string progress_slug,
    bool factory);

}  // namespace hub::download
