#pragma once
// Drives the hub-invoke driver: request lines in, answers, events and diagnostics out.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "records/json_value.hpp"
#include "support/child_process.hpp"

namespace hub::testing {

struct InvokeRun {
    int exit_code = -1;
    std::vector<std::string> lines;  // every standard-output line, in order
    std::string err;                 // standard error

    // The answer line of request n (counted from 1): its "ok" or "reject" value as JSON text,
    // prefixed with "ok " or "reject ". Empty when there is none.
    std::string answer(long id) const;
    // Standard-output lines that are not answers (events, opened, revealed).
    std::vector<std::string> other_lines() const;
};

// One request line: {"cmd": command, "args": args_json}.
std::string request(std::string_view command, std::string_view args_json = "{}");

InvokeRun run_hub_invoke(const std::vector<std::string>& request_lines, ChildOptions options = {});

}  // namespace hub::testing
