#pragma once
// The account's data: its products (after claiming pending purchases) and its account row.

#include <asio/awaitable.hpp>
#include <string_view>
#include <vector>

#include "auth/api_state.hpp"
#include "records/data_rows.hpp"

namespace hub::api {

inline constexpr std::string_view CLAIM_PATH = "/rest/v1/rpc/rpc_claim_pending_purchases_v2";
inline constexpr std::string_view PRODUCTS_PATH = "/rest/v1/v_my_products";
inline constexpr std::string_view ACCOUNTS_PATH = "/rest/v1/accounts";

inline constexpr std::string_view UNREADABLE_PRODUCTS =
    "Could not read the product list from the server.";
inline constexpr std::string_view UNREADABLE_ACCOUNT = "Could not read your account details.";
inline constexpr std::string_view NO_ACCOUNT_ROW = "Your account details could not be found.";

// Best effort: every outcome is dropped.
asio::awaitable<void> claim_pending_purchases(auth::ApiState& state);
asio::awaitable<Result<std::vector<records::Product>>> list_products(auth::ApiState& state);
asio::awaitable<Result<records::AccountRow>> profile(auth::ApiState& state);

}  // namespace hub::api
