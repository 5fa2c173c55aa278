/*
 * Starts a program in a new process group, with its stdout piped back, stderr appended to a file,
 * stdin from /dev/null, an optional working directory and exactly the environment given. A reader
 * thread splits the pipe into lines, stores them under `mutex_` and signals `changed_`, which
 * `wait_for_line` waits on. `wait()` reaps the child, records its status, kills the rest of the
 * group and sets `ended_`, which releases the guard thread; if `ended_` is still unset after
 * `HANG_GUARD`, the guard kills the group instead. The destructor kills and reaps a child never
 * waited for, then joins both threads. `find_on_path` looks up an executable the way a shell
 * searches PATH.
 */
#include "child_process.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>

namespace hub::platform {

namespace {
// Far beyond what a window start needs; only a hang ever reaches it.
constexpr auto HANG_GUARD = std::chrono::seconds(120);
}  // namespace

ChildProcess::ChildProcess(const ChildOptions& options) {
    int out[2];
    // O_CLOEXEC keeps both pipe ends out of the child, except for the stdout copy made by dup2,
    // which drops the flag on the new descriptor.
    if (::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    // Appending lets several runs share one stderr file; the mode only matters when the file is
    // created.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, options.stderr_file.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (!options.working_directory.empty())
        posix_spawn_file_actions_addchdir_np(&actions, options.working_directory.c_str());
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // With pgroup 0 the child leads a new group whose id is its pid, so `kill(-pid_, ...)` reaches
    // the child and everything it started.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attr, 0);

    std::vector<char*> argv, envp;
    // posix_spawnp takes `char* const[]`, hence the casts; the pointers stay valid because
    // `options` outlives the call.
    for (const auto& a : options.argv) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // Only `options.env` is passed, so the child inherits nothing from this process's environment.
    for (const auto& e : options.env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    // posix_spawnp searches PATH for argv[0] and returns an error number itself rather than
    // setting errno.
    int rc = ::posix_spawnp(&pid_, argv[0], &actions, &attr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    ::close(out[1]);
    // The constructor throws before any thread exists, so no destructor runs and the read end must
    // be closed here.
    if (rc != 0) {
        ::close(out[0]);
        throw std::runtime_error("could not start " + options.argv[0]);
    }
    reader_ = std::thread([this, fd = out[0]] { read_output(fd); });
    guard_ = std::thread([this] { guard(); });
}

// An empty `status_` means the child was never reaped: kill its group and reap it, so the pipe can
// close and `reader_.join()` can return.
ChildProcess::~ChildProcess() {
    if (!status_) {
        ::kill(-pid_, SIGKILL);
        wait();
    }
    {
        std::lock_guard lock(mutex_);
        ended_ = true;
    }
    changed_.notify_all();
    guard_.join();
    reader_.join();
}

void ChildProcess::read_output(int fd) {
    std::string pending;
    char buf[4096];
    for (;;) {
        // EINTR is retried; end of file or any other error ends the loop.
        auto n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        pending.append(buf, static_cast<std::size_t>(n));
        // Each complete line is moved out without its newline: "a\nb" yields "a" and keeps "b"
        // until more data or end of file.
        for (auto nl = pending.find('\n'); nl != std::string::npos; nl = pending.find('\n')) {
            {
                std::lock_guard lock(mutex_);
                lines_.push_back(pending.substr(0, nl));
            }
            pending.erase(0, nl + 1);
            changed_.notify_all();
        }
    }
    ::close(fd);
    std::lock_guard lock(mutex_);
    // A last line with no trailing newline is still kept.
    if (!pending.empty()) lines_.push_back(pending);
    output_ended_ = true;
    changed_.notify_all();
}

void ChildProcess::guard() {
    std::unique_lock lock(mutex_);
    // The predicate absorbs the reader's notifications; false is returned only on timeout with
    // `ended_` still unset.
    if (!changed_.wait_for(lock, HANG_GUARD, [this] { return ended_; })) ::kill(-pid_, SIGKILL);
}

std::optional<std::string> ChildProcess::wait_for_line(std::string_view prefix) {
    std::unique_lock lock(mutex_);
    // `seen` is local, so every call rescans from the first line and may return a line that an
    // earlier call already matched.
    std::size_t seen = 0;
    for (;;) {
        for (; seen < lines_.size(); ++seen)
            if (std::string_view(lines_[seen]).starts_with(prefix)) return lines_[seen];
        // End of output is checked only after every stored line, so a match among the last lines
        // is still found.
        if (output_ended_) return std::nullopt;
        changed_.wait(lock);
    }
}

int ChildProcess::wait() {
    if (status_) return *status_;
    int raw = 0;
    while (::waitpid(pid_, &raw, 0) < 0 && errno == EINTR) {
    }
    // A signal death is reported as 128 plus the signal number, as shells do: SIGKILL (9) gives
    // 137.
    status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    // What the program left running in its group (a bus daemon) goes with it.
    ::kill(-pid_, SIGKILL);
    {
        std::lock_guard lock(mutex_);
        ended_ = true;
    }
    changed_.notify_all();
    return *status_;
}

std::vector<std::string> ChildProcess::lines() {
    std::lock_guard lock(mutex_);
    // The copy lets the caller read the lines without holding the lock.
    return lines_;
}

std::optional<std::filesystem::path> find_on_path(std::string_view name) {
    const char* path = std::getenv("PATH");
    // An unset PATH falls back to /usr/bin:/bin; empty entries are skipped rather than meaning the
    // current directory.
    std::string_view dirs = path ? path : "/usr/bin:/bin";
    while (!dirs.empty()) {
        auto colon = dirs.find(':');
        auto dir = dirs.substr(0, colon);
        auto candidate = std::filesystem::path(dir) / name;
        if (!dir.empty() && ::access(candidate.c_str(), X_OK) == 0) return candidate;
        // "/a::/b" visits "/a", "" and "/b"; after the last entry `dirs` becomes empty and the
        // loop ends.
        dirs = colon == std::string_view::npos ? std::string_view{} : dirs.substr(colon + 1);
    }
    return std::nullopt;
}

}  // namespace hub::platform
