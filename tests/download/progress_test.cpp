// Progress events: one per 256 KiB received at most once a piece, and one last event.
#include "download/progress.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "support/desktop_stand_in.hpp"

namespace hub::download {
namespace {

std::vector<std::string> run(std::uint64_t total, std::uint64_t piece, bool factory) {
    hub::testing::DesktopStandIn app;
    // The last argument picks the component name in the payload: "factory_library" when true,
    // "plugin" when false.
    ProgressEvents progress(app, "velmar", total, factory);
    // Reports cumulative byte counts in steps of `piece`, with the last step clipped to `total`;
    // `complete` then adds the final event.
    for (std::uint64_t received = 0; received < total;) {
        received = std::min(total, received + piece);
        progress.received(received);
    }
    progress.complete();
    std::vector<std::string> payloads;
    for (const auto& [name, payload] : app.events) {
        EXPECT_EQ(name, "download://progress");
        payloads.push_back(payload);
    }
    return payloads;
}

std::string event(std::uint64_t received, const char* component) {
    return R"({"product_slug":"velmar","received":)" + std::to_string(received) +
           R"(,"total":1000000,"component":")" + component + R"("})";
}

TEST(Progress, ThrottledByBytesSinceTheLastEvent) {
    // With 65536-byte pieces, every fourth piece reaches 262144 bytes since the last event. After
    // 786432, the end at 1000000 is only 213568 further, so that last 1000000 event comes from
    // `complete`.
    EXPECT_EQ(run(1000000, 65536, false),
              (std::vector<std::string>{event(262144, "plugin"), event(524288, "plugin"),
                                        event(786432, "plugin"), event(1000000, "plugin")}));
    // Each 300000-byte piece crosses the 256 KiB threshold by itself; the last 100000 does not, so
    // again only `complete` reports 1000000.
    EXPECT_EQ(run(1000000, 300000, true),
              (std::vector<std::string>{
                  event(300000, "factory_library"), event(600000, "factory_library"),
                  event(900000, "factory_library"), event(1000000, "factory_library")}));
    // One piece of the whole file: its own event, then the last one.
    EXPECT_EQ(run(1000000, 1000000, false),
              (std::vector<std::string>{event(1000000, "plugin"), event(1000000, "plugin")}));
}

}  // namespace
}  // namespace hub::download
