/*
 * Each function either reads a whole reply into its record through parse_whole or writes one as
 * JSON through to_json.
 */
#include "records/download_records.hpp"

namespace hub::records {

ReadResult<Ticket> parse_ticket(std::string_view text) { return parse_whole<Ticket>(text); }

ReadResult<DownloadError> parse_download_error(std::string_view text) {
    return parse_whole<DownloadError>(text);
}

std::string write_download_progress_json(const DownloadProgress& progress) {
    return to_json(progress);
}

std::string write_staged_download_json(const StagedDownload& staged) { return to_json(staged); }

// The same text as write_staged_download_json, under the name used for download_product.
std::string staged_download_response(const StagedDownload& staged) {
    return write_staged_download_json(staged);
}

std::string factory_download_response(const FactoryDownload& factory) { return to_json(factory); }

}  // namespace hub::records
