// Many downloads waiting for their sender at once: the rest of the application keeps answering.
// The stand-in holds every body part-way until the test lets it go, so the order of answers,
// not a clock, tells whether a command had to wait for a download.
#include <algorithm>
#include <thread>

#include "download_harness.hpp"
#include "support/patience.hpp"

namespace hub::download_test {
namespace {

const Json STORAGE = "/storage/v1/object/sign/*";

class BusyDownloadsTest : public DownloadTest {
  protected:
    int held() {
        auto reply = service_->admin("GET", "/__admin/held");
        return reply.json().value("held", -1);
    }
    // Each release lets one held body go on.
    void release(int count) {
        for (int i = 0; i < count; ++i) {
            auto reply = service_->admin("POST", "/__admin/release");
            ASSERT_EQ(reply.status, 200) << reply.body;
        }
    }
    // Waits (bounded, so a broken build fails instead of hanging) until `count` bodies are held.
    bool wait_until_held(int count) {
        return hub::testing::eventually([&] { return held() >= count; }) && held() == count;
    }
};

TEST_F(BusyDownloadsTest, SettingsAnswerBeforeAnyOfManyStalledDownloadsEnds) {
    // More downloads than the blocking pool has threads on this machine.
    const int downloads =
        std::max(20, static_cast<int>(2 * std::thread::hardware_concurrency()) + 4);
    // The held bodies end only when released, never by the download's own silence limit.
    auto h = signed_in_hub({{"HUB_DEV_DOWNLOAD_STALL_SECS", "3600"}});
    fault({{"method", "GET"}, {"path", STORAGE}, {"hold_at", {300000}}, {"times", 0}});
    std::vector<long> ids;
    for (int i = 0; i < downloads; ++i)
        ids.push_back(h->send("download_product", {{"productSlug", "velmar"}}));
    EXPECT_TRUE(wait_until_held(downloads)) << held() << " of " << downloads << " bodies began";

    const long settings = h->send("get_settings");
    const Json answer = h->answer(settings);
    EXPECT_TRUE(answer.contains("ok"))
        << "no answer while the downloads were held: " << answer.dump();
    release(downloads);
    // The bodies are no packages (and the racing copies of one package delete each other): every
    // download ends refused, which is all that matters here.
    for (long id : ids) EXPECT_TRUE(h->answer(id).contains("reject"));
    const auto& order = h->answer_order();
    const auto settings_at = std::find(order.begin(), order.end(), settings);
    for (long id : ids)
        EXPECT_LT(settings_at, std::find(order.begin(), order.end(), id))
            << "download " << id << " ended before the settings were read";
}

}  // namespace
}  // namespace hub::download_test
