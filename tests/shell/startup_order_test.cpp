// The setup hook's work off the main thread: locations.json is written on the blocking pool, and
// a command that arrives before that write is done waits for it.
#include <gtest/gtest.h>

#include <asio/post.hpp>
#include <atomic>
#include <future>

#include "runtime/runtime.hpp"
#include "shell/dispatcher.hpp"
#include "shell/setup.hpp"
#include "support/desktop_stand_in.hpp"
#include "support/isolated_env.hpp"
#include "support/scoped_environment.hpp"
#include "support/temp_dir.hpp"

namespace hub::shell {
namespace {

class RecordingResponder : public Responder {
  public:
    explicit RecordingResponder(const std::atomic<bool>& written) : written_(written) {}
    void resolve(std::string json) override { settle("ok " + json); }
    void reject(std::string json) override { settle("reject " + json); }

    std::promise<std::string> answer;
    // Whether locations.json was written when the answer came.
    bool written_first = false;
    std::atomic<bool> answered{false};

  private:
    void settle(std::string text) {
        written_first = written_.load();
        answered = true;
        answer.set_value(std::move(text));
    }
    const std::atomic<bool>& written_;
};

// Runs everything posted to the single worker thread before this call.
void drain(runtime::Runtime& runtime) {
    std::promise<void> done;
    asio::post(runtime.executor(), [&] { done.set_value(); });
    done.get_future().wait();
}

TEST(StartupOrder, ACommandArrivingAtOnceWaitsForTheLocationsAndFindsTheAccountState) {
    hub::testing::TempDir dir;
    hub::testing::Environment env;
    for (const auto& [name, value] : hub::testing::isolated_environment(dir.path()))
        env.set(name, value);
    hub::testing::DesktopStandIn app;
    runtime::Runtime runtime(1, 2);
    SharedValues shared;

    std::promise<void> started, release;
    std::atomic<bool> written{false};
    SetupOptions options;
    options.start_watchdog = false;
    options.record_locations = [&](platform::AppServices&) -> Status {
        started.set_value();
        release.get_future().wait();
        written = true;
        return {};
    };
    setup_app(shared, app, runtime, options);
    started.get_future().wait();

    // Refused at its first step, this command answers within its task's first run unless the
    // task waits.
    Dispatcher dispatcher(shared, app, runtime);
    auto early = std::make_shared<RecordingResponder>(written);
    dispatcher.dispatch_invoke({"set_theme", payload_from_json("{}"), early});
    drain(runtime);
    EXPECT_FALSE(early->answered);

    release.set_value();
    EXPECT_TRUE(early->answer.get_future().get().starts_with("reject "));
    EXPECT_TRUE(early->written_first);

    // The account service's state is there for the first command that needs it.
    auto account = std::make_shared<RecordingResponder>(written);
    dispatcher.dispatch_invoke({"current_account", payload_from_json("{}"), account});
    EXPECT_EQ(account->answer.get_future().get(), "ok null");
    runtime.shutdown();
}

}  // namespace
}  // namespace hub::shell
