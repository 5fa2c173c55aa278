/*
 * Connects the application services to the real window. Events go to the page, and folder picking,
 * links and revealing go to the desktop helpers. Ending the process closes the main window so that
 * the run routine exits with the stored code.
 */
#include "app/window_services.hpp"

#include <cstdlib>
#include <future>

#include "platform/desktop/desktop.hpp"
#include "platform/main_loop/main_thread.hpp"

namespace hub::app {

void WindowServices::emit(std::string_view event, std::string payload_json) {
    window_.emit(std::string(event), std::move(payload_json));
}

void WindowServices::end_process(int exit_code) {
    // Stored before the close is posted, so the code is already in place when the run routine
    // reads it after the window is gone.
    exit_code_.store(exit_code);
    platform::post_to_main_thread([this] { window_.close_main_window(); });
    // The main thread ends the process once the window is gone; this thread waits for that.
    std::promise<void> never;
    never.get_future().wait();
    std::abort();
}

std::optional<std::filesystem::path> WindowServices::pick_folder(std::string_view title) {
    return platform::desktop::pick_folder(title);
}

std::expected<void, platform::PlatformError> WindowServices::open_url(std::string_view url) {
    return platform::desktop::open_url(url);
}

std::expected<void, platform::PlatformError> WindowServices::reveal(
    const std::filesystem::path& path) {
    return platform::desktop::reveal(path);
}

}  // namespace hub::app
