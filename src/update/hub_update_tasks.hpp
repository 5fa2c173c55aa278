#pragma once
// The tasks of the two self-update commands: whether a newer Hub exists, and the hand-over to its
// installer. Neither needs a session; nothing is remembered between them.

#include <asio/awaitable.hpp>

#include "base/hub_error.hpp"
#include "platform/app_services.hpp"
#include "records/hub_update.hpp"
#include "runtime/blocking_pool.hpp"

namespace hub::update {

inline constexpr std::string_view UNAVAILABLE_MESSAGE = "Update checking is unavailable: {}";
inline constexpr std::string_view CHECK_FAILED_MESSAGE = "Could not check for a newer Hub ({}).";
inline constexpr std::string_view UNREACHABLE_MESSAGE = "Could not reach the update service ({}).";
inline constexpr std::string_view INSTALL_FAILED_MESSAGE =
    "The update could not be installed ({}).";

asio::awaitable<Result<records::HubUpdate>> check_hub_update(platform::AppServices& app,
                                                             runtime::BlockingPool& blocking);

// Nothing when there is no newer release. With one, the process ends and this never returns;
// a failure leaves the application running unchanged.
asio::awaitable<Status> install_hub_update(platform::AppServices& app,
                                           runtime::BlockingPool& blocking);

}  // namespace hub::update
