#pragma once
// Runs steps in the page of a running development build through its test probe: each step is the
// body of an async function, written to the probe's FIFO; its answer is read from the program's
// standard output.

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "support/child_process.hpp"

namespace hub::e2e {

using Json = nlohmann::ordered_json;

// What a step gave: its value, or the page's error text.
struct StepResult {
    bool ok = false;
    Json value;         // when ok
    std::string error;  // otherwise
};

class PageProbe {
  public:
    // `fifo` must not exist yet; the program is then started with HUB_TEST_PROBE naming it.
    explicit PageProbe(std::filesystem::path fifo);
    ~PageProbe();
    PageProbe(const PageProbe&) = delete;
    PageProbe& operator=(const PageProbe&) = delete;

    const std::filesystem::path& path() const { return fifo_; }

    // Waits for the program to open its end once the page has rendered (false when it never does).
    bool connect(hub::testing::ChildProcess& app);

    // Runs one step and waits for its answer; an ended program gives an error.
    StepResult run(const std::string& body);

  private:
    std::filesystem::path fifo_;
    hub::testing::ChildProcess* app_ = nullptr;
    int fd_ = -1;
    long steps_ = 0;
};

}  // namespace hub::e2e
