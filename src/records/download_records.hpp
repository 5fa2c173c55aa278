/*
 * Records for the download path: Ticket and DownloadError are read from the download function's
 * replies, while StagedDownload, DownloadProgress and FactoryDownload are written for the front
 * end. Each record type has a RecordTraits table pairing members with JSON keys and kinds, and
 * every table sets deny_unknown to false. FactoryDownload, a variant, instead has a TaggedTraits
 * naming its tag key and tags, and FactoryStaged wraps a whole StagedDownload, written through
 * that record's own table.
 */
#pragma once
// Download tickets, the download function's error body, and what a download leaves staged.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "records/field_table.hpp"
#include "records/tagged_value.hpp"

namespace hub::records {

// Its three optional members are marked Defaulted in the table; the other four carry no FieldKind.
struct Ticket {
    std::string url;
    std::string file_name;
    std::uint64_t byte_size = 0;
    std::string version;
    std::optional<std::string> sha256;
    std::optional<std::string> component;
    std::optional<std::string> content_slug;
};

// Both keys are optional, so any JSON object reads as a download error body.
struct DownloadError {
    std::optional<std::string> error;
    std::optional<std::string> reason;
};

// Every member is a plain value here: sha256, optional in a Ticket, is a plain string once a
// download is staged.
struct StagedDownload {
    std::string product_slug;
    std::string version;
    std::string file_name;
    std::string sha256;
    std::uint64_t byte_size = 0;
    std::string path;
    std::string team_id;
    std::string origin;
};

// The payload of "download://progress".
struct DownloadProgress {
    std::string product_slug;
    std::uint64_t received = 0;
    std::uint64_t total = 0;
    // A plain string, unlike Ticket's optional component.
    std::string component;
};

// The installed factory library is current and can be kept.
struct FactoryCurrent {
    std::string product_slug;
    std::string version;
};
// A factory library was downloaded and verified.
struct FactoryStaged {
    // Written under the key installer as a nested StagedDownload object.
    StagedDownload installer;
};
// Nothing (the product has no factory library), current, or staged.
using FactoryDownload = std::variant<std::monostate, FactoryCurrent, FactoryStaged>;

template <>
struct RecordTraits<Ticket> {
    static constexpr std::string_view name = "Ticket";
    static constexpr bool deny_unknown = false;
    static constexpr std::array fields{
        field<&Ticket::url>("url"),
        field<&Ticket::file_name>("file_name"),
        field<&Ticket::byte_size>("byte_size"),
        field<&Ticket::version>("version"),
        field<&Ticket::sha256>("sha256", FieldKind::Defaulted),
        field<&Ticket::component>("component", FieldKind::Defaulted),
        field<&Ticket::content_slug>("content_slug", FieldKind::Defaulted),
    };
};

template <>
struct RecordTraits<DownloadError> {
    static constexpr std::string_view name = "DownloadError";
    static constexpr bool deny_unknown = false;
    static constexpr std::array fields{
        field<&DownloadError::error>("error", FieldKind::Optional),
        field<&DownloadError::reason>("reason", FieldKind::Optional),
    };
};

template <>
struct RecordTraits<StagedDownload> {
    static constexpr std::string_view name = "StagedDownload";
    static constexpr bool deny_unknown = false;
    static constexpr std::array fields{
        field<&StagedDownload::product_slug>("product_slug"),
        field<&StagedDownload::version>("version"),
        field<&StagedDownload::file_name>("file_name"),
        field<&StagedDownload::sha256>("sha256"),
        field<&StagedDownload::byte_size>("byte_size"),
        field<&StagedDownload::path>("path"),
        field<&StagedDownload::team_id>("team_id"),
        field<&StagedDownload::origin>("origin"),
    };
};

template <>
struct RecordTraits<DownloadProgress> {
    static constexpr std::string_view name = "DownloadProgress";
    static constexpr bool deny_unknown = false;
    static constexpr std::array fields{
        field<&DownloadProgress::product_slug>("product_slug"),
        field<&DownloadProgress::received>("received"),
        field<&DownloadProgress::total>("total"),
        field<&DownloadProgress::component>("component"),
    };
};

template <>
struct RecordTraits<FactoryCurrent> {
    static constexpr std::string_view name = "FactoryCurrent";
    static constexpr bool deny_unknown = false;
    static constexpr std::array fields{
        field<&FactoryCurrent::product_slug>("product_slug"),
        field<&FactoryCurrent::version>("version"),
    };
};

template <>
struct RecordTraits<FactoryStaged> {
    static constexpr std::string_view name = "FactoryStaged";
    static constexpr bool deny_unknown = false;
    static constexpr std::array fields{
        field<&FactoryStaged::installer>("installer"),
    };
};

template <>
struct TaggedTraits<FactoryDownload> {
    static constexpr std::string_view name = "FactoryDownload";
    // The key whose value names which alternative a FactoryDownload holds.
    static constexpr std::string_view tag_key = "status";
    // Two tags for three alternatives: they follow FactoryCurrent and FactoryStaged in variant
    // order, and std::monostate has none.
    static constexpr std::array<std::string_view, 2> tags{"current", "staged"};
};

// Both are nodiscard, so the compiler warns when a read's result is dropped.
[[nodiscard]] ReadResult<Ticket> parse_ticket(std::string_view text);
[[nodiscard]] ReadResult<DownloadError> parse_download_error(std::string_view text);

std::string write_download_progress_json(const DownloadProgress& progress);
std::string write_staged_download_json(const StagedDownload& staged);
// The result of download_product.
std::string staged_download_response(const StagedDownload& staged);
// The result of download_factory.
std::string factory_download_response(const FactoryDownload& factory);

}  // namespace hub::records
