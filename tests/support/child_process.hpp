#pragma once
// Runs a program to completion with given input and environment, capturing both outputs.

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace hub::testing {

struct ChildOptions {
    std::vector<std::string> args;
    // Variables to set (a value) or remove (nullopt) on top of this process's environment.
    std::map<std::string, std::optional<std::string>> env;
    std::string input;
    std::chrono::seconds timeout{120};
};

struct ChildResult {
    int exit_code = -1;  // -1: killed after the time-out
    std::string out;
    std::string err;
};

ChildResult run_child(const std::filesystem::path& program, const ChildOptions& options);

}  // namespace hub::testing
