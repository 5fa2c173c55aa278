#pragma once
// The application's shared values, one per type, registered once by the setup hook and owned
// here until the process ends. Commands borrow them by parameter name.

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <typeindex>

#include "base/log.hpp"
#include "runtime/gate.hpp"

namespace hub::shell {

// Set by every ui_log call; read once by the start-up watchdog. Each side checks and writes its
// line under one lock, so the watchdog's lines on standard error never follow a line of the page.
class UiAlive {
  public:
    // Marks the page alive and writes the page's line.
    void page_said(const std::string& line) {
        std::lock_guard lock(mutex_);
        alive_ = true;
        log_line(line);
    }
    // Writes `lines` only while the page has said nothing.
    void warn_if_silent(const std::string& lines) {
        std::lock_guard lock(mutex_);
        if (!alive_) log_line(lines);
    }

  private:
    std::mutex mutex_;
    bool alive_ = false;
};

// Opened once the start-up work that commands rely on (locations.json) is done: every command task
// waits for it before it runs, so that a command arriving at once still finds that work done.
struct StartupDone {
    runtime::Gate gate;
};

class SharedValues {
  public:
    // Registers a value; a second value of a type already registered is dropped.
    template <class T>
    void manage(std::shared_ptr<T> value) {
        std::lock_guard lock(mutex_);
        values_.try_emplace(std::type_index(typeid(T)), std::move(value));
    }

    template <class T>
    std::shared_ptr<T> get() const {
        std::lock_guard lock(mutex_);
        auto it = values_.find(std::type_index(typeid(T)));
        if (it == values_.end()) return nullptr;
        return std::static_pointer_cast<T>(it->second);
    }

  private:
    mutable std::mutex mutex_;
    std::map<std::type_index, std::shared_ptr<void>> values_;
};

}  // namespace hub::shell
