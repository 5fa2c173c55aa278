/*
 * Sets or removes this process's environment variables with setenv and unsetenv and restores them
 * when the object is destroyed. Only the value seen before the first change to each name is saved,
 * so several changes to one name still restore what the process had before the test.
 */
#pragma once
// Variables of this process set for one test, the old values put back afterwards.

#include <cstdlib>
#include <map>
#include <optional>
#include <string>

namespace hub::testing {

class Environment {
  public:
    Environment() = default;
    explicit Environment(const std::map<std::string, std::string>& values) {
        for (const auto& [name, value] : values) set(name, value);
    }
    Environment(const Environment&) = delete;
    Environment& operator=(const Environment&) = delete;

    void set(const std::string& name, std::optional<std::string> value) {
        // A later set of the same name keeps the first saved value; a variable that was unset is
        // saved as nullopt and is unset again on restore.
        if (!saved_.contains(name)) {
            const char* old = std::getenv(name.c_str());
            saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value)
            ::setenv(name.c_str(), value->c_str(), 1);
        else
            ::unsetenv(name.c_str());
    }
    ~Environment() {
        for (const auto& [name, value] : saved_) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
    }

  private:
    std::map<std::string, std::optional<std::string>> saved_;
};

}  // namespace hub::testing
