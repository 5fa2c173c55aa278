#pragma once
// What the window's accessibility layer tells a screen reader: a listener of its own
// (atspi_listener.py, libatspi through Python's GObject bindings) on the accessibility bus of the
// program's session bus, started before the program so that the program knows of it from its
// first event. Each event it hears is one output line, kept in order.

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/child_process.hpp"

namespace hub::e2e {

class AccessibilityEvents {
  public:
    // `env`: the program's own environment (its display and session bus).
    AccessibilityEvents(std::vector<std::string> env, const std::filesystem::path& stderr_file);

    // Waits until the listener is registered; false when it never was.
    bool listening();
    // How many events have been heard so far: a mark to look after.
    std::size_t heard();
    // Waits until an event heard after `mark` carries exactly `text`; false when none came.
    bool carries_after(std::size_t mark, const std::string& text);
    // Waits until the text typed into fields after `mark`, joined, holds `typed`.
    bool typed_after(std::size_t mark, const std::string& typed);
    // The events heard after `mark`, for a failure's message.
    std::string described_after(std::size_t mark);

  private:
    std::vector<std::string> events_after(std::size_t mark);

    std::unique_ptr<hub::testing::ChildProcess> listener_;
};

}  // namespace hub::e2e
