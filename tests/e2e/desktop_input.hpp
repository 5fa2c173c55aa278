#pragma once
// The user's side of the virtual display: real pointer clicks and key presses through the X server
// (xdotool), and screenshots of a window (ImageMagick's import).

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace hub::e2e {

class DesktopInput {
  public:
    // `env`: the whole environment of the tools, DISPLAY included; `work`: where their errors go.
    DesktopInput(std::vector<std::string> env, std::filesystem::path work);

    // The id of the first window whose name matches `pattern` (a regular expression), once there
    // is one; nothing when none came (the waits give up after PATIENCE).
    std::optional<std::string> find_window(const std::string& pattern);
    // True once no window's name matches `pattern`.
    bool wait_until_gone(const std::string& pattern);
    // Gives the window the keyboard focus (there is no window manager to do it).
    bool focus(const std::string& window);
    // A left click at (x, y) inside the window's client area.
    bool click(const std::string& window, int x, int y);
    bool type(const std::string& text);
    // Key names as xdotool spells them: "Return", "ctrl+l".
    bool key(const std::string& keys);
    bool screenshot(const std::string& window, const std::filesystem::path& png);

    // The last tool's standard error, for failure messages.
    std::string last_error() const;

  private:
    // Runs a tool to its end; its standard output lines, or nothing when it failed.
    std::optional<std::vector<std::string>> tool(std::vector<std::string> argv);

    std::vector<std::string> env_;
    std::filesystem::path work_;
};

}  // namespace hub::e2e
