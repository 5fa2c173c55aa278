#pragma once
// An application without a desktop: events go nowhere, the picker is always cancelled, opening
// and revealing succeed without doing anything. Ending the process ends it.

#include <cstdlib>

#include "platform/app_services.hpp"

namespace hub::testing {

class NoDesktop : public platform::AppServices {
  public:
    void emit(std::string_view, std::string) override {}
    std::optional<std::filesystem::path> pick_folder(std::string_view) override {
        return std::nullopt;
    }
    std::expected<void, platform::PlatformError> open_url(std::string_view) override { return {}; }
    std::expected<void, platform::PlatformError> reveal(const std::filesystem::path&) override {
        return {};
    }
    std::string_view package_version() const override { return "0.1.11"; }
    [[noreturn]] void end_process(int exit_code) override { std::exit(exit_code); }
};

}  // namespace hub::testing
