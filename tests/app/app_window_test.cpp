// The whole application in a real window: the page boots and reports itself alive, the watchdog
// speaks only when it does not, a second launch hands over, and the exit codes hold.
#include <gtest/gtest.h>

#include <chrono>

#include "close_window.hpp"
#include "support/patience.hpp"
#include "window_fixture.hpp"

namespace hub::platform {
namespace {

using namespace std::chrono_literals;
using hub::testing::eventually;

std::size_t count(const std::string& haystack, std::string_view needle) {
    std::size_t n = 0;
    for (auto at = haystack.find(needle); at != std::string::npos;
         at = haystack.find(needle, at + 1))
        ++n;
    return n;
}

constexpr std::string_view NOT_LOADED = "[hub] The interface has not loaded after six seconds.";
constexpr std::string_view CHECK_POLICY =
    "[hub] The bundled interface failed to start — check the content-security policy in ";
// The development build's test probe, on standard output: the watchdog has looked and can say
// nothing more; the refused page's own script ran, after its refused one had its turn.
constexpr std::string_view WATCHDOG_LOOKED = "PROBE watchdog looked";
constexpr std::string_view PROBE_MARK = "PROBE mark ";

class App : public Window {
  protected:
    // The probe is asked for its lines only: the file it would read steps from is never made.
    std::string probe_env() const {
        return "HUB_TEST_PROBE=" + (temp.path() / "no-probe-steps").string();
    }

    // Waits until the program's standard error holds `text`.
    bool wait_for_stderr(std::string_view text) {
        return eventually([&] { return program_stderr().find(text) != std::string::npos; }, 100ms);
    }

    // How many windows carry this title once the X server has settled. A search that meets a
    // window just being destroyed (the second launch's, or a web process's) can come back empty,
    // so an empty answer is asked again.
    std::size_t windows_named(const std::string& title) {
        std::size_t found = 0;
        eventually(
            [&] {
                ChildProcess search({{"xdotool", "search", "--name", "^" + title + "$"},
                                     window_env(),
                                     temp.path() / "search.err",
                                     {}});
                search.wait();
                found = search.lines().size();
                return found > 0;
            },
            100ms);
        return found;
    }

    // Polls the X server's focus until it rests on the window with this title.
    bool eventually_focused(const std::string& title) {
        return eventually(
            [&] {
                ChildProcess focus({{"xdotool", "getwindowfocus", "getwindowname"},
                                    window_env(),
                                    temp.path() / "focus.err",
                                    {}});
                focus.wait();
                const auto lines = focus.lines();
                return !lines.empty() && lines.back() == title;
            },
            100ms);
    }
};

TEST_F(App, BootsWithoutWatchdogAndHandsOverToASecondLaunch) {
    auto app = start_in_window(HUB_APP_EXE, {}, {probe_env()});
    ASSERT_TRUE(wait_for_stderr("[ui/boot] render called")) << program_stderr();
    EXPECT_NE(program_stderr().find("[ui/boot] script running, react 19."), std::string::npos);
    EXPECT_LT(program_stderr().find("[ui/boot] script running"),
              program_stderr().find("[ui/boot] render called"));

    // A second launch ends with 0 and leaves one window.
    ChildProcess second({{HUB_APP_EXE}, window_env(), temp.path() / "second.err", {}});
    EXPECT_EQ(second.wait(), 0) << read_file(temp.path() / "second.err");
    EXPECT_EQ(windows_named("ZORVA Hub"), 1u);
    // The window carries the application's own 16 × 16 icon.
    ChildProcess icon({{"xprop", "-name", "ZORVA Hub", "_NET_WM_ICON"},
                       window_env(),
                       temp.path() / "icon.err",
                       {}});
    EXPECT_EQ(icon.wait(), 0);
    EXPECT_TRUE(icon.wait_for_line("_NET_WM_ICON(CARDINAL) = \tIcon (16 x 16):"))
        << ::testing::PrintToString(icon.lines());

    // The running instance brought its window forward and took the keyboard focus.
    EXPECT_TRUE(eventually_focused("ZORVA Hub"));

    // Once the watchdog has looked it has said nothing after the page's first line: on a machine
    // so loaded that the page took six seconds to say anything it may have spoken, but only before.
    ASSERT_TRUE(app->wait_for_line(WATCHDOG_LOOKED)) << program_stderr();
    const std::string err = program_stderr();
    const auto warned = err.find(NOT_LOADED);
    if (warned != std::string::npos) {
        EXPECT_LT(warned, err.find("[ui/")) << err;
        EXPECT_EQ(count(err, NOT_LOADED), 1u) << err;
    }
    EXPECT_TRUE(hub::testing::request_window_close(display, "ZORVA Hub"));
    EXPECT_EQ(app->wait(), 0) << program_stderr();
}

TEST_F(App, RefusedPageScriptGivesTheWatchdogLinesOnce) {
    auto app = start_in_window(HUB_REFUSED_PAGE_EXE, {}, {probe_env()});
    // Both moments have come: the refused script had its turn, and the watchdog has looked.
    const auto mark = app->wait_for_line(PROBE_MARK);
    ASSERT_TRUE(mark) << program_stderr();
    EXPECT_NE(mark->find("after the refused script"), std::string::npos) << *mark;
    ASSERT_TRUE(app->wait_for_line(WATCHDOG_LOOKED)) << program_stderr();
    const std::string err = program_stderr();
    EXPECT_EQ(count(err, NOT_LOADED), 1u) << err;
    EXPECT_EQ(count(err, CHECK_POLICY), 1u) << err;
    EXPECT_LT(err.find(NOT_LOADED), err.find(CHECK_POLICY));
    EXPECT_EQ(err.find("inline script ran"), std::string::npos);
    EXPECT_TRUE(hub::testing::request_window_close(display, "ZORVA Hub"));
    EXPECT_EQ(app->wait(), 0);
}

TEST_F(App, ForcedSetupFailureEndsWith101AndReportsIt) {
    auto app = start_in_window(HUB_APP_EXE, {}, {"HUB_FORCE_SETUP_FAILURE=1"});
    EXPECT_EQ(app->wait(), 101);
    EXPECT_NE(program_stderr().find(
                  "Failed to setup app: error encountered during setup hook: forced setup failure"),
              std::string::npos)
        << program_stderr();
}

// The account service's client is built off the main thread after the hook has returned; a
// client that cannot be built still ends start-up the way a failing hook does.
TEST_F(App, AnAccountClientThatCannotBeBuiltEndsStartUpWith101) {
    auto app = start_in_window(HUB_APP_EXE, {}, {"HUB_DEV_SERVICE_PORT=70000"});
    EXPECT_EQ(app->wait(), 101);
    EXPECT_NE(program_stderr().find("Failed to setup app: error encountered during setup hook: "
                                    "Something went wrong: HUB_DEV_SERVICE_PORT is not a valid "
                                    "number"),
              std::string::npos)
        << program_stderr();
}

}  // namespace
}  // namespace hub::platform
