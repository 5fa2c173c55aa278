/*
 * Turns byte counts for one download into progress events. received() decides and emits in one
 * step, while due() and emit() split that so the event can follow the write. complete() sends the
 * total at the end.
 */
#include "download/progress.hpp"

#include "records/download_records.hpp"

namespace hub::download {

ProgressEvents::ProgressEvents(platform::AppServices& app, std::string product_slug,
                               std::uint64_t total, bool factory)
    : app_(app),
      product_slug_(std::move(product_slug)),
      total_(total),
      component_(factory ? "factory_library" : "plugin") {}

void ProgressEvents::received(std::uint64_t received) {
    if (auto value = due(received)) emit(*value);
}

std::optional<std::uint64_t> ProgressEvents::due(std::uint64_t received) {
    // The decision is the distance from the last emitted count. With the 262144-byte step and
    // last_emitted_ at 0, counts of 100000 and then 300000 emit only at 300000, which becomes the
    // new baseline.
    if (received - last_emitted_ < PROGRESS_EMIT_STEP_BYTES) return std::nullopt;
    last_emitted_ = received;
    return received;
}

void ProgressEvents::complete() { emit(total_); }

void ProgressEvents::emit(std::uint64_t received) {
    const records::DownloadProgress progress{product_slug_, received, total_,
                                             std::string(component_)};
    app_.emit(DOWNLOAD_PROGRESS_EVENT, records::write_download_progress_json(progress));
}

}  // namespace hub::download
