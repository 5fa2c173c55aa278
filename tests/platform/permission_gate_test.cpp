// The gate for the framework's own commands and the page's event listeners.

#include "platform/webview/permission_gate.hpp"

#include <gtest/gtest.h>

#include "platform/webview/event_listeners.hpp"

namespace hub::platform {
namespace {

// Only the exact, case-sensitive "plugin:" prefix marks a framework command, and only three exact
// names pass; a trailing space or upper-case plugin name is refused, while text without that
// prefix (including "Plugin:" and the empty string) routes to the app's own commands.
TEST(PermissionGate, AdmitsThreeFrameworkCommandsAndRefusesEveryOtherPluginCommand) {
    const std::vector<std::pair<std::string_view, CommandRoute>> cases = {
        {"plugin:app|version", CommandRoute::AppVersion},
        {"plugin:event|listen", CommandRoute::EventListen},
        {"plugin:event|unlisten", CommandRoute::EventUnlisten},
        {"plugin:dialog|open", CommandRoute::Refused},
        {"plugin:opener|open_url", CommandRoute::Refused},
        {"plugin:updater|check", CommandRoute::Refused},
        {"plugin:single-instance|x", CommandRoute::Refused},
        {"plugin:app|version ", CommandRoute::Refused},
        {"plugin:APP|version", CommandRoute::Refused},
        {"plugin:", CommandRoute::Refused},
        {"get_settings", CommandRoute::Own},
        {"ui_log", CommandRoute::Own},
        {"Plugin:app|version", CommandRoute::Own},
        {"", CommandRoute::Own},
    };
    for (const auto& [cmd, route] : cases) EXPECT_EQ(route_command(cmd), route) << cmd;
}

// The refusal text embeds the whole command string, prefix included.
TEST(PermissionGate, RefusalNamesTheFullCommand) {
    EXPECT_EQ(not_allowed_text("plugin:dialog|open"),
              "Command plugin:dialog|open not allowed by ACL");
}

// Ids are distinct across events, listening_to matches the event name exactly (no prefix match)
// and returns listeners in the order they were added.
TEST(EventListeners, DeliverOnlyToListenersOfTheEventUntilUnlistened) {
    EventListeners listeners;
    auto a = listeners.listen("download://progress", 7);
    auto b = listeners.listen("download://progress", 8);
    auto c = listeners.listen("other", 9);
    EXPECT_NE(a, b);
    EXPECT_NE(b, c);

    auto progress = listeners.listening_to("download://progress");
    ASSERT_EQ(progress.size(), 2u);
    EXPECT_EQ(progress[0].handler, 7u);
    EXPECT_EQ(progress[1].handler, 8u);
    EXPECT_TRUE(listeners.listening_to("download://").empty());

    listeners.unlisten("other", a);  // the id belongs to another event: nothing changes
    EXPECT_EQ(listeners.listening_to("download://progress").size(), 2u);
    // Unlistening with the right event and id removes only that listener, leaving b.
    listeners.unlisten("download://progress", a);
    progress = listeners.listening_to("download://progress");
    ASSERT_EQ(progress.size(), 1u);
    EXPECT_EQ(progress[0].id, b);

    // clear empties every event but keeps the id counter running.
    listeners.clear();
    EXPECT_TRUE(listeners.listening_to("other").empty());
    EXPECT_GT(listeners.listen("other", 1), c);  // ids are never reused
}

}  // namespace
}  // namespace hub::platform
