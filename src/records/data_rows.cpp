/*
 * Reads whole reply texts into rows or an error body, writes them back as JSON, and derives a
 * product's displayed size.
 */
#include "records/data_rows.hpp"

namespace hub::records {

ReadResult<std::vector<Product>> parse_product_rows(std::string_view text) {
    return parse_whole<std::vector<Product>>(text);
}

ReadResult<std::vector<AccountRow>> parse_account_rows(std::string_view text) {
    return parse_whole<std::vector<AccountRow>>(text);
}

ReadResult<PostgrestError> parse_postgrest_error(std::string_view text) {
    return parse_whole<PostgrestError>(text);
}

void fill_download_size(Product& product) {
    // Cleared first so a value the row carried never survives: with sizes {"windows": 5000} it
    // becomes 5000, with only {"macos": 5000} it stays empty.
    product.download_size.reset();
    auto it = product.latest_download_sizes.find(std::string(DOWNLOAD_SIZE_PLATFORM));
    if (it != product.latest_download_sizes.end()) product.download_size = it->second;
}

std::string write_product_json(const Product& product) { return to_json(product); }

std::string products_response(const std::vector<Product>& products) { return to_json(products); }

std::string profile_response(const AccountRow& row) { return to_json(row); }

}  // namespace hub::records
