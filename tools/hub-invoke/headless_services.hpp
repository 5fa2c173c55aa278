#pragma once
// The application's services without a window: events, opened addresses and revealed paths are
// written as lines; the folder picker answers as the command line says.

#include <optional>
#include <string>

#include "line_writer.hpp"
#include "platform/app_services.hpp"

namespace hub::invoke {

class HeadlessServices : public platform::AppServices {
  public:
    HeadlessServices(LineWriter& out, std::optional<std::filesystem::path> pick,
                     std::string version)
        : out_(out), pick_(std::move(pick)), version_(std::move(version)) {}

    void emit(std::string_view event, std::string payload_json) override;
    std::optional<std::filesystem::path> pick_folder(std::string_view title) override;
    std::expected<void, platform::PlatformError> open_url(std::string_view url) override;
    std::expected<void, platform::PlatformError> reveal(const std::filesystem::path& path) override;
    std::string_view package_version() const override { return version_; }
    // The driver ends as the application would: no further answers, the given exit status.
    [[noreturn]] void end_process(int exit_code) override;

  private:
    LineWriter& out_;
    std::optional<std::filesystem::path> pick_;
    std::string version_;
};

}  // namespace hub::invoke
