#pragma once
// The desktop around the commands, for tests and benchmarks: events are recorded, the picker
// answers `pick` (cancelled while it is empty) and records its titles, reveals are recorded and
// fail with `reveal_error` when one is set, opening a web address succeeds without doing anything.
// Ending the process ends it. Commands call it from worker threads; read what it recorded once
// they have answered.

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/app_services.hpp"

namespace hub::testing {

class DesktopStandIn : public platform::AppServices {
  public:
    struct Event {
        std::string name;
        std::string payload_json;
    };

    void emit(std::string_view event, std::string payload_json) override {
        std::lock_guard lock(mutex_);
        events.push_back({std::string(event), std::move(payload_json)});
    }
    std::optional<std::filesystem::path> pick_folder(std::string_view title) override {
        std::lock_guard lock(mutex_);
        titles.emplace_back(title);
        return pick;
    }
    std::expected<void, platform::PlatformError> open_url(std::string_view) override { return {}; }
    std::expected<void, platform::PlatformError> reveal(
        const std::filesystem::path& path) override {
        std::lock_guard lock(mutex_);
        revealed.push_back(path);
        if (reveal_error) return std::unexpected(platform::PlatformError{*reveal_error});
        return {};
    }
    std::string_view package_version() const override { return "0.1.11"; }
    [[noreturn]] void end_process(int exit_code) override { std::exit(exit_code); }

    std::optional<std::filesystem::path> pick;
    std::optional<std::string> reveal_error;
    std::vector<Event> events;
    std::vector<std::string> titles;
    std::vector<std::filesystem::path> revealed;

  private:
    std::mutex mutex_;
};

}  // namespace hub::testing
