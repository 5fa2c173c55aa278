/*
 * Records for rows of the hosted data service, each with a RecordTraits table pairing members with
 * JSON keys and kinds that parse_whole and to_json follow. Product carries a per-platform size map
 * and a download_size that fill_download_size derives from it after reading.
 */
#pragma once
// Rows of the hosted data service: the account's products, its account row, and error bodies.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "records/field_table.hpp"

namespace hub::records {

struct Product {
    std::string product_slug;
    std::string product_name;
    std::string kind;
    std::optional<std::string> latest_version;
    std::optional<std::string> latest_released_at;
    std::optional<std::string> release_notes_md;
    // Keyed by platform name, in sorted order since it is a std::map; fill_download_size looks up
    // the windows entry.
    std::map<std::string, std::uint64_t> latest_download_sizes;
    // Whatever a row holds here is replaced by fill_download_size, which sets it only from the
    // size map.
    std::optional<std::uint64_t> download_size;
};

// One row of the account table; only full_name is optional.
struct AccountRow {
    std::string email;
    std::optional<std::string> full_name;
};

// All three keys are optional, so any JSON object reads as an error body.
struct PostgrestError {
    std::optional<std::string> code;
    std::optional<std::string> message;
    std::optional<std::string> hint;
};

template <>
struct RecordTraits<Product> {
    static constexpr std::string_view name = "Product";
    static constexpr bool deny_unknown = false;
    static constexpr std::array fields{
        field<&Product::product_slug>("product_slug"),
        field<&Product::product_name>("product_name"),
        field<&Product::kind>("kind"),
        field<&Product::latest_version>("latest_version", FieldKind::Optional),
        field<&Product::latest_released_at>("latest_released_at", FieldKind::Optional),
        field<&Product::release_notes_md>("release_notes_md", FieldKind::Optional),
        field<&Product::latest_download_sizes>("latest_download_sizes", FieldKind::Defaulted),
        field<&Product::download_size>("download_size", FieldKind::Defaulted),
    };
};

template <>
struct RecordTraits<AccountRow> {
    static constexpr std::string_view name = "AccountRow";
    static constexpr bool deny_unknown = false;
    static constexpr std::array fields{
        field<&AccountRow::email>("email"),
        field<&AccountRow::full_name>("full_name", FieldKind::Optional),
    };
};

template <>
struct RecordTraits<PostgrestError> {
    static constexpr std::string_view name = "PostgrestError";
    static constexpr bool deny_unknown = false;
    static constexpr std::array fields{
        field<&PostgrestError::code>("code", FieldKind::Optional),
        field<&PostgrestError::message>("message", FieldKind::Optional),
        field<&PostgrestError::hint>("hint", FieldKind::Optional),
    };
};

// The platform whose size a product card shows.
inline constexpr std::string_view DOWNLOAD_SIZE_PLATFORM = "windows";

// The reply text is read whole as a list of rows.
[[nodiscard]] ReadResult<std::vector<Product>> parse_product_rows(std::string_view text);
// A list even though one account row is wanted; choosing among the rows is left to the caller.
[[nodiscard]] ReadResult<std::vector<AccountRow>> parse_account_rows(std::string_view text);
[[nodiscard]] ReadResult<PostgrestError> parse_postgrest_error(std::string_view text);

// Sets download_size from the size map, whatever the row carried.
void fill_download_size(Product& product);

std::string write_product_json(const Product& product);
// The result of list_products.
std::string products_response(const std::vector<Product>& products);
// The result of profile.
std::string profile_response(const AccountRow& row);

}  // namespace hub::records
