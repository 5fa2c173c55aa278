#pragma once
// The one child-process helper of the tests: run_child runs a program to completion with given
// input and environment, capturing both outputs; ChildProcess starts one that the test talks to
// while it runs (its own process group, its standard output read line by line, its standard
// error kept in a file), and a hang guard kills it (and its children) should it never end, so a
// broken window fails the test instead of stalling the run.

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "support/patience.hpp"

namespace hub::testing {

struct ChildOptions {
    std::vector<std::string> args;
    // Variables to set (a value) or remove (nullopt) on top of this process's environment.
    std::map<std::string, std::optional<std::string>> env;
    std::string input;
    std::chrono::seconds timeout = PATIENCE;
};

struct ChildResult {
    int exit_code = -1;  // -1: killed after the time-out
    std::string out;
    std::string err;
};

ChildResult run_child(const std::filesystem::path& program, const ChildOptions& options);

// This process's environment with `changes` applied (a value sets, nothing removes), as
// NAME=value entries.
std::vector<std::string> environment_with(
    const std::map<std::string, std::optional<std::string>>& changes);
// Starts `args` (the program searched on PATH) with exactly `env`, its standard streams on the
// given descriptors (-1: this process's own).
pid_t spawn_process(std::vector<std::string> args, const std::vector<std::string>& env, int in_fd,
                    int out_fd, int err_fd);
// Waits for `pid`: its exit code, or 128 + the signal that ended it.
int wait_for_exit(pid_t pid);

struct ProcessOptions {
    std::vector<std::string> argv;
    std::vector<std::string> env;  // NAME=value, the whole environment
    std::filesystem::path stderr_file;
    std::filesystem::path working_directory;  // empty: the test's own
};

class ChildProcess {
  public:
    explicit ChildProcess(const ProcessOptions& options);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // The first output line starting with `prefix`; nothing when the output ended without one.
    std::optional<std::string> wait_for_line(std::string_view prefix);
    // The exit code (128 + signal when killed).
    int wait();
    // Both waits end the child when they last longer than a hang could explain; a child that
    // nobody waits for (a display server, the program of a long end-to-end test) lives on.
    // The output lines so far; after wait(), every line the child wrote.
    std::vector<std::string> lines();

  private:
    void read_output(int fd);
    void guard();

    pid_t pid_ = -1;
    std::optional<int> status_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> lines_;
    bool output_ended_ = false;
    bool ended_ = false;
    // When the wait under way gives up on the child; none while nobody waits.
    std::optional<std::chrono::steady_clock::time_point> give_up_at_;
    std::thread reader_;
    std::thread guard_;
};

// The first executable called `name` on PATH.
std::optional<std::filesystem::path> find_on_path(std::string_view name);

}  // namespace hub::testing
