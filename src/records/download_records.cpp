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

std::string staged_download_response(const StagedDownload& staged) {
    return write_staged_download_json(staged);
}

std::string factory_download_response(const FactoryDownload& factory) {
    std::string out;
    JsonWriter w(out);
    if (const auto* current = std::get_if<FactoryCurrent>(&factory)) {
        w.begin_object();
        w.key("status");
        w.string("current");
        w.key("product_slug");
        w.string(current->product_slug);
        w.key("version");
        w.string(current->version);
        w.end_object();
    } else if (const auto* staged = std::get_if<FactoryStaged>(&factory)) {
        w.begin_object();
        w.key("status");
        w.string("staged");
        w.key("installer");
        Codec<StagedDownload>::write(w, staged->installer);
        w.end_object();
    } else {
        w.null();
    }
    return out;
}

}  // namespace hub::records
