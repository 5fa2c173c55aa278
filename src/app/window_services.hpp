#pragma once
// The application's services in the real window.

#include <atomic>

#include "platform/app_services.hpp"
#include "platform/webview/web_view_app.hpp"

namespace hub::app {

class WindowServices : public platform::AppServices {
  public:
    WindowServices(platform::WebViewApp& window, std::string version)
        : window_(window), version_(std::move(version)) {}

    void emit(std::string_view event, std::string payload_json) override;
    std::optional<std::filesystem::path> pick_folder(std::string_view title) override;
    [[nodiscard]] std::expected<void, platform::PlatformError> open_url(
        std::string_view url) override;
    [[nodiscard]] std::expected<void, platform::PlatformError> reveal(
        const std::filesystem::path& path) override;
    std::string_view package_version() const override { return version_; }
    // Closes window "main", so that the run routine ends the process with this code.
    [[noreturn]] void end_process(int exit_code) override;
    int exit_code() const { return exit_code_.load(); }

  private:
    platform::WebViewApp& window_;
    std::string version_;
    std::atomic<int> exit_code_{0};
};

}  // namespace hub::app
