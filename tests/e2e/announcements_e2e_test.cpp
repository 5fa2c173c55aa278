// What a screen reader hears in the real window. The program runs with its accessibility bridge
// on and a listener on the accessibility bus hears every event; each outcome a user brings about
// must reach the listener as an event carrying the outcome's words. WebKitGTK signals an element
// inserted into a live region, not text changed inside one: outcomes told by changing a region's
// text were silent here, though the browsers' own checks found the words in place.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "accessibility_events.hpp"
#include "library_window.hpp"

namespace hub::e2e {
namespace {

constexpr const char* UPDATE_FEED = "/storage/v1/object/public/hub-releases/latest.json";
constexpr const char* RUNNING_VERSION = "0.1.11";

class AnnouncementsEndToEnd : public LibraryWindow {
  protected:
    static std::vector<std::string> with_accessibility(std::vector<std::string> env) {
        std::erase(env, "NO_AT_BRIDGE=1");
        return env;
    }

    std::vector<std::string> app_env() const override {
        return with_accessibility(LibraryWindow::app_env());
    }

    // Started before the program, on its display and session bus (whose accessibility bus the
    // first of them to ask for it starts), so the program knows of the listener from the outset.
    void before_launch() override {
        auto env = with_accessibility(window_env());
        env.push_back("DBUS_SESSION_BUS_ADDRESS=" + keyring_->bus_address());
        const fs::path errors = temp.path() / "atspi-listener.err";
        events_.emplace(env, errors);
        ASSERT_TRUE(events_->listening()) << platform::read_file(errors);
    }

    std::optional<AccessibilityEvents> events_;
};

struct Outcome {
    std::string what;
    std::function<void()> bring_about;
    std::string heard;
};

TEST_F(AnnouncementsEndToEnd, EveryOutcomeReachesTheAccessibilityBus) {
    sign_in_state("the sign-in form");
    // A silence means something only once the listener is seen to hear the page.
    const std::size_t before_typing = events_->heard();
    ASSERT_NO_FATAL_FAILURE(sign_in_with_form());
    ASSERT_TRUE(events_->typed_after(before_typing, auth_test::DEMO_EMAIL))
        << "the listener did not hear the typing: " << events_->described_after(before_typing);
    shell_state();

    const std::string failed = std::string(": failed. ") + HASH_MISMATCH;
    const std::vector<Outcome> outcomes = {
        {"the check finds nothing newer",
         [&] {
             // The feed names the running version for two checks.
             ASSERT_NO_FATAL_FAILURE(arm({{"method", "GET"},
                                          {"path", UPDATE_FEED},
                                          {"merge_body", {{"version", RUNNING_VERSION}}},
                                          {"times", 2}}));
             click(".hub-version button", "Check for updates");
         },
         "Up to date"},
        {"the same outcome again", [&] { click(".hub-version button", "Up to date"); },
         "Up to date"},
        {"the check finds a newer Hub", [&] { click(".hub-version button", "Up to date"); },
         "Update to 0.2.0"},
        {"a job done", [&] { click_install("Solenne Strings"); }, "Solenne Strings: done"},
        {"a job failed",
         [&] {
             ASSERT_NO_FATAL_FAILURE(arm(
                 {{"method", "GET"}, {"path", VELMAR_FILE}, {"corrupt_at", 4096}, {"times", 1}}));
             click_install("Velmar");
         },
         "Velmar" + failed},
        {"a second job of the same product failed",
         [&] {
             // Downloaded again, not taken from the staged copy of the first job.
             clear_staged_copies();
             ASSERT_NO_FATAL_FAILURE(arm(
                 {{"method", "GET"}, {"path", SOLENNE_FILE}, {"corrupt_at", 4096}, {"times", 1}}));
             click_primary("Solenne Strings", "Reinstall");
         },
         "Solenne Strings" + failed},
        {"uninstalled", [&] { card_menu("Solenne Strings", "Uninstall"); },
         "Solenne Strings: uninstalled"},
    };
    for (const auto& outcome : outcomes) {
        SCOPED_TRACE(outcome.what);
        const std::size_t mark = events_->heard();
        ASSERT_NO_FATAL_FAILURE(outcome.bring_about());
        ASSERT_TRUE(events_->carries_after(mark, outcome.heard))
            << "nothing carried \"" << outcome.heard << "\"; heard:\n"
            << events_->described_after(mark);
    }
    close_app();
}

}  // namespace
}  // namespace hub::e2e
