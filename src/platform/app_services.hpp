#pragma once
// What commands need of the desktop around them: events to the page, the folder picker, the
// opener, the file manager and the end of the process. The window provides the real ones; the
// headless driver provides stand-ins for what needs a person.

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/platform_error.hpp"

namespace hub::platform {

class AppServices {
  public:
    virtual ~AppServices() = default;

    // Sends an event to the page; `payload_json` is one JSON value. Any thread.
    virtual void emit(std::string_view event, std::string payload_json) = 0;
    // Shows the native folder picker and waits for it; nothing when the user cancels.
    // Called from a worker thread; the picker itself runs where the desktop needs it.
    virtual std::optional<std::filesystem::path> pick_folder(std::string_view title) = 0;
    // Opens a web address in the default browser.
    [[nodiscard]] virtual std::expected<void, PlatformError> open_url(std::string_view url) = 0;
    // Shows a folder or file selected in its parent folder in the file manager.
    [[nodiscard]] virtual std::expected<void, PlatformError> reveal(
        const std::filesystem::path& path) = 0;
    // The package version, e.g. "0.1.11".
    virtual std::string_view package_version() const = 0;
    // Ends the process with `exit_code` the way the application ends (the window closes, output
    // is flushed), abandoning work still running. Any thread; does not return.
    [[noreturn]] virtual void end_process(int exit_code) = 0;
};

}  // namespace hub::platform
