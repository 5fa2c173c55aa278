#pragma once
// Runs a program as a child process and waits for it: no shell, arguments passed as they are,
// standard input empty, standard output and standard error captured in full.

#include <expected>
#include <string>
#include <utility>
#include <vector>

#include "platform/platform_error.hpp"

namespace hub::platform {

struct ChildCommand {
    // Looked up on PATH when it holds no "/".
    std::string program;
    std::vector<std::string> args;
    // Set on top of this process's environment.
    std::vector<std::pair<std::string, std::string>> env;
};

struct ChildOutcome {
    // The exit code, or 128 plus the signal number for a child that was killed.
    int exit_code = 0;
    bool killed = false;
    std::string out;
    std::string err;
};

// Fails only when the child cannot be started or waited for:
// "could not run \"{program}\": {system error}".
[[nodiscard]] std::expected<ChildOutcome, PlatformError> run_child(const ChildCommand& command);

}  // namespace hub::platform
