/*
 * Fetches the signed-in account's data from the data service through authorized requests.
 * list_products first makes a best-effort claim of pending purchases, then reads the product view
 * sorted by name, parses the rows and fills each product's download size. profile reads at most
 * one account row holding email and full name. Transport and status errors pass through HUB_CO_TRY
 * unchanged, while an unreadable reply or an empty account result becomes a server error with one
 * of the fixed messages.
 */
#include "api/account_data.hpp"

#include "api/authorized_request.hpp"
#include "base/try.hpp"

namespace hub::api {

namespace {
// Encoded by form_encode_query as select=*&order=product_name.asc.
QueryPairs product_query() { return {{"select", "*"}, {"order", "product_name.asc"}}; }
QueryPairs account_query() { return {{"select", "email,full_name"}, {"limit", "1"}}; }
}  // namespace

// The post's outcome is discarded whether it failed to send or came back with a non-2xx status.
asio::awaitable<void> claim_pending_purchases(auth::ApiState& state) {
    // The products are listed whatever happens here; a failed claim is tried again next time.
    (void)co_await authorized_post(state, CLAIM_PATH, "{}");
}

asio::awaitable<Result<std::vector<records::Product>>> list_products(auth::ApiState& state) {
    // The claim runs before the listing, so purchases it claims can show up in this same list.
    co_await claim_pending_purchases(state);
    const QueryPairs query = product_query();
    auto got = co_await authorized_get(state, PRODUCTS_PATH, query);
    const std::string text = HUB_CO_TRY(std::move(got));
    auto products = records::parse_product_rows(text);
    if (!products) co_return std::unexpected(server_error(UNREADABLE_PRODUCTS));
    for (auto& product : *products) records::fill_download_size(product);
    co_return std::move(*products);
}

asio::awaitable<Result<records::AccountRow>> profile(auth::ApiState& state) {
    const QueryPairs query = account_query();
    auto got = co_await authorized_get(state, ACCOUNTS_PATH, query);
    const std::string text = HUB_CO_TRY(std::move(got));
    auto rows = records::parse_account_rows(text);
    if (!rows) co_return std::unexpected(server_error(UNREADABLE_ACCOUNT));
    // An empty result is reported apart from an unreadable one; with limit=1 at most one row is
    // expected.
    if (rows->empty()) co_return std::unexpected(server_error(NO_ACCOUNT_ROW));
    co_return std::move(rows->front());
}

}  // namespace hub::api
