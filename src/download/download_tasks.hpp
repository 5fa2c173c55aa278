#pragma once
// The tasks of the download commands: a product's package, the Velmar factory library, and
// showing a staged package in the file manager. Package bodies arrive through the process's
// transfer engine; the file work runs on the blocking pool passed in.

#include <asio/awaitable.hpp>
#include <string>

#include "auth/api_state.hpp"
#include "base/hub_error.hpp"
#include "http/transfer_engine.hpp"
#include "platform/app_services.hpp"
#include "records/download_records.hpp"
#include "runtime/blocking_pool.hpp"

namespace hub::download {

asio::awaitable<Result<records::StagedDownload>> download_product(platform::AppServices& app,
                                                                  runtime::BlockingPool& blocking,
                                                                  auth::ApiState& auth,
                                                                  http::TransferEngine& transfers,
                                                                  std::string product_slug);

asio::awaitable<Result<records::FactoryDownload>> download_factory(
    platform::AppServices& app, runtime::BlockingPool& blocking, auth::ApiState& auth,
    http::TransferEngine& transfers, std::string product_slug, bool reuse_installed);

[[nodiscard]] Status reveal_staged(platform::AppServices& app, std::string_view sha256);

}  // namespace hub::download
