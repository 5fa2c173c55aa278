#pragma once
// "download://progress": how far the body of one download has arrived.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/app_services.hpp"

namespace hub::download {

inline constexpr std::uint64_t PROGRESS_EMIT_STEP_BYTES = 262144;
inline constexpr std::string_view DOWNLOAD_PROGRESS_EVENT = "download://progress";

// The events of one download: the slug and component they name and the total they count to.
class ProgressEvents {
  public:
    ProgressEvents(platform::AppServices& app, std::string product_slug, std::uint64_t total,
                   bool factory);

    // Called with the bytes received so far after each piece: emits once at least
    // PROGRESS_EMIT_STEP_BYTES have arrived since the last event.
    void received(std::uint64_t received);
    // The same decision without the event: the value of the event due now, if one is. The
    // caller emits it once the bytes up to there are written.
    std::optional<std::uint64_t> due(std::uint64_t received);
    // One event; the only member that touches the window, so due() may run on another thread.
    void emit(std::uint64_t received);
    // The last event, once every byte has arrived.
    void complete();

  private:
    platform::AppServices& app_;
    std::string product_slug_;
    std::uint64_t total_;
    std::string_view component_;
    std::uint64_t last_emitted_ = 0;
};

}  // namespace hub::download
