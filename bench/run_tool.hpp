#pragma once
// Runs a reference tool of a benchmark and says on standard error why it failed, if it did.

#include <cstdio>
#include <string>
#include <vector>

#include "platform/process/child_process.hpp"

namespace hub::bench {

inline bool run_tool(const std::string& program, std::vector<std::string> args) {
    auto outcome = hub::platform::run_child({program, std::move(args), {}});
    if (!outcome || outcome->exit_code != 0) {
        std::fprintf(
            stderr, "%s failed: %s\n", program.c_str(),
            outcome ? (outcome->out + outcome->err).c_str() : outcome.error().message.c_str());
        return false;
    }
    return true;
}

}  // namespace hub::bench
