/*
 * Runs the accessibility listener as a child process whose output lines are JSON events, and
 * answers questions about the events it has printed. The listener's first line is its own
 * "listening" event, so heard() leaves it out of the count and events_after() skips it. A count
 * from heard() can then be passed straight back as a mark. carries_after() and typed_after() poll
 * the growing output through eventually(), every 50 ms.
 */
#include "accessibility_events.hpp"

#include <algorithm>
#include <chrono>
#include <nlohmann/json.hpp>

#include "support/patience.hpp"

namespace hub::e2e {

namespace {
using Json = nlohmann::json;
using hub::testing::eventually;
constexpr std::chrono::milliseconds LOOK_AGAIN{50};
// Debian's own Python, for which python3-gi and gir1.2-atspi-2.0 are installed.
constexpr const char* PYTHON = "/usr/bin/python3";
constexpr const char* TYPED = "object:text-changed:insert";

struct Heard {
    std::string type;
    Json texts = Json::array();
};

Heard heard_in(const std::string& line) {
    const Json event = Json::parse(line, nullptr, false);
    // A line that isn't JSON, or has no "texts" array, yields an empty type and no texts, so it
    // matches nothing.
    if (!event.is_object() || !event["texts"].is_array()) return {};
    return {event.value("type", ""), event["texts"]};
}
}  // namespace

AccessibilityEvents::AccessibilityEvents(std::vector<std::string> env,
                                         const std::filesystem::path& stderr_file)
    : listener_(std::make_unique<hub::testing::ChildProcess>(hub::testing::ProcessOptions{
          {PYTHON, HUB_E2E_ATSPI_LISTENER}, std::move(env), stderr_file, {}})) {}

bool AccessibilityEvents::listening() {
    const auto first = listener_->wait_for_line("{");
    return first && heard_in(*first).type == "listening";
}

std::vector<std::string> AccessibilityEvents::events_after(std::size_t mark) {
    auto lines = listener_->lines();
    // The first line is the listener's own.
    const std::size_t from = std::min(lines.size(), mark + 1);
    return {lines.begin() + static_cast<std::ptrdiff_t>(from), lines.end()};
}

std::size_t AccessibilityEvents::heard() {
    const auto lines = listener_->lines();
    return lines.empty() ? 0 : lines.size() - 1;
}

bool AccessibilityEvents::carries_after(std::size_t mark, const std::string& text) {
    return eventually(
        [&] {
            for (const auto& line : events_after(mark))
                for (const auto& carried : heard_in(line).texts)
                    if (carried == text) return true;
            return false;
        },
        LOOK_AGAIN);
}

bool AccessibilityEvents::typed_after(std::size_t mark, const std::string& typed) {
    return eventually(
        [&] {
            std::string joined;
            for (const auto& line : events_after(mark)) {
                const Heard event = heard_in(line);
                // Only the first text of each insert is joined, so keys heard one by one, "a" then
                // "b", still match "ab".
                if (event.type == TYPED && !event.texts.empty())
                    joined += event.texts[0].get<std::string>();
            }
            return joined.find(typed) != std::string::npos;
        },
        LOOK_AGAIN);
}

std::string AccessibilityEvents::described_after(std::size_t mark) {
    std::string all;
    for (const auto& line : events_after(mark)) all += line + "\n";
    // This makes an empty result visible in a failure message.
    return all.empty() ? "(nothing)" : all;
}

}  // namespace hub::e2e
