#include "desktop_input.hpp"

#include <chrono>
#include <fstream>
#include <sstream>

#include "support/child_process.hpp"
#include "support/patience.hpp"

namespace hub::e2e {

namespace {
// Between key presses: fast, yet slow enough for the web process to keep up.
constexpr const char* TYPE_DELAY_MS = "10";
constexpr std::chrono::milliseconds ASK_AGAIN{100};
using hub::testing::eventually;
}  // namespace

DesktopInput::DesktopInput(std::vector<std::string> env, std::filesystem::path work)
    : env_(std::move(env)), work_(std::move(work)) {}

std::optional<std::vector<std::string>> DesktopInput::tool(std::vector<std::string> argv) {
    std::filesystem::remove(work_ / "tool.err");
    hub::testing::ChildProcess child({std::move(argv), env_, work_ / "tool.err", {}});
    if (child.wait() != 0) return std::nullopt;
    return child.lines();
}

std::string DesktopInput::last_error() const {
    std::ifstream in(work_ / "tool.err");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::optional<std::string> DesktopInput::find_window(const std::string& pattern) {
    // Asked again until it answers: a search can also fail when a window goes away while it looks.
    std::optional<std::string> window;
    eventually(
        [&] {
            auto found = tool({"xdotool", "search", "--name", pattern});
            if (found && !found->empty()) window = found->front();
            return window.has_value();
        },
        ASK_AGAIN);
    return window;
}

bool DesktopInput::wait_until_gone(const std::string& pattern) {
    return eventually(
        [&] {
            auto found = tool({"xdotool", "search", "--name", pattern});
            // xdotool ends with 1 when nothing matches.
            return (found && found->empty()) || (!found && last_error().empty());
        },
        ASK_AGAIN);
}

bool DesktopInput::focus(const std::string& window) {
    // A window that has just been found may not be mapped yet, and X refuses to focus it until
    // it is: ask again until it takes the focus.
    return eventually(
        [&] {
            return tool({"xdotool", "windowfocus", "--sync", window}).has_value();
        },
        ASK_AGAIN);
}

bool DesktopInput::click(const std::string& window, int x, int y) {
    return tool({"xdotool", "mousemove", "--window", window, "--sync", std::to_string(x),
                 std::to_string(y), "click", "1"})
        .has_value();
}

bool DesktopInput::type(const std::string& text) {
    return tool({"xdotool", "type", "--delay", TYPE_DELAY_MS, "--", text}).has_value();
}

bool DesktopInput::key(const std::string& keys) {
    return tool({"xdotool", "key", "--", keys}).has_value();
}

bool DesktopInput::screenshot(const std::string& window, const std::filesystem::path& png) {
    std::filesystem::create_directories(png.parent_path());
    return tool({"import", "-window", window, png.string()}).has_value();
}

}  // namespace hub::e2e
