/*
 * Starts child processes for tests and watches them. run_child forks a program on three pipes,
 * writes its input and gathers stdout and stderr in one poll loop until both close or the timeout
 * kills it. ChildProcess starts its program with posix_spawnp in a new process group: a reader
 * thread splits stdout into lines, and a guard thread kills the group when a wait passes
 * HANG_GUARD. Those threads and the public calls share lines_, the end flags and give_up_at_ under
 * mutex_, and each change is announced on changed_. environment_with, spawn_process, wait_for_exit
 * and find_on_path stand alone.
 */
#include "support/child_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "support/patience.hpp"

extern char** environ;

namespace hub::testing {

// Starts from the current environ and drops entries without '='. A change holding a value sets it
// and nullopt removes the name. The result comes out sorted by name, as the std::map orders it.
std::vector<std::string> environment_with(
    const std::map<std::string, std::optional<std::string>>& changes) {
    std::map<std::string, std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        const auto eq = entry.find('=');
        if (eq != std::string::npos) env[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    for (const auto& [key, value] : changes) {
        if (value)
            env[key] = *value;
        else
            env.erase(key);
    }
    std::vector<std::string> out;
    for (const auto& [k, v] : env) out.push_back(k + "=" + v);
    return out;
}

// args is taken by value so data() gives the writable char pointers that execvpe needs. A negative
// fd leaves that stream as the child inherited it, and a failed exec ends the child with 127.
pid_t spawn_process(std::vector<std::string> args, const std::vector<std::string>& env, int in_fd,
                    int out_fd, int err_fd) {
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env_copy = env;
    for (auto& e : env_copy) envp.push_back(e.data());
    envp.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        if (in_fd >= 0) dup2(in_fd, 0);
        if (out_fd >= 0) dup2(out_fd, 1);
        if (err_fd >= 0) dup2(err_fd, 2);
        execvpe(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    return pid;
}

int wait_for_exit(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    // A death by signal is reported as 128 plus the signal number, so SIGKILL (9) gives 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

ChildResult run_child(const std::filesystem::path& program, const ChildOptions& options) {
    int in_pipe[2], out_pipe[2], err_pipe[2];
    // If any pipe cannot be made, a default ChildResult comes back and no child is started.
    if (pipe2(in_pipe, O_CLOEXEC) || pipe2(out_pipe, O_CLOEXEC) || pipe2(err_pipe, O_CLOEXEC))
        return {};

    std::vector<std::string> env_strings = environment_with(options.env);
    std::vector<char*> envp;
    for (auto& s : env_strings) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::vector<std::string> arg_strings{program.string()};
    arg_strings.insert(arg_strings.end(), options.args.begin(), options.args.end());
    std::vector<char*> argv;
    for (auto& s : arg_strings) argv.push_back(s.data());
    argv.push_back(nullptr);

    // Every pipe end is O_CLOEXEC, so after exec the child keeps only the copies that dup2 placed
    // on 0, 1 and 2.
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(in_pipe[0], 0);
        dup2(out_pipe[1], 1);
        dup2(err_pipe[1], 2);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    // The parent closes the child's ends, so its reads see end of file once the child's copies
    // close.
    close(in_pipe[0]);
    close(out_pipe[1]);
    close(err_pipe[1]);

    ChildResult result;
    std::size_t written = 0;
    int in_fd = in_pipe[1];
    // Empty input closes stdin at once, so the child reads end of file instead of waiting for
    // data.
    if (options.input.empty()) {
        close(in_fd);
        in_fd = -1;
    }
    // Ignoring SIGPIPE turns a write to a child that has already exited into a failed write
    // instead of the test's own death.
    signal(SIGPIPE, SIG_IGN);
    const auto deadline = std::chrono::steady_clock::now() + options.timeout;
    bool out_open = true, err_open = true;
    while (out_open || err_open) {
        std::vector<pollfd> fds;
        if (out_open) fds.push_back({out_pipe[0], POLLIN, 0});
        if (err_open) fds.push_back({err_pipe[0], POLLIN, 0});
        if (in_fd >= 0) fds.push_back({in_fd, POLLOUT, 0});
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // Once the deadline passes, the child is killed and the loop is left with the output read
        // so far; the waitpid below reaps it.
        if (left.count() <= 0) {
            kill(pid, SIGKILL);
            break;
        }
        // A failed poll, an interrupted one for example, loops again with the time left worked out
        // afresh.
        if (poll(fds.data(), fds.size(), static_cast<int>(left.count())) < 0) continue;
        for (const auto& p : fds) {
            if (p.fd == in_fd && (p.revents & (POLLOUT | POLLERR | POLLHUP))) {
                const ssize_t n =
                    write(in_fd, options.input.data() + written, options.input.size() - written);
                if (n > 0) written += static_cast<std::size_t>(n);
                // Input stops on a write error or once every byte is sent; closing stdin tells the
                // child that no more is coming.
                if (n < 0 || written == options.input.size()) {
                    close(in_fd);
                    in_fd = -1;
                }
            } else if (p.revents & (POLLIN | POLLHUP | POLLERR)) {
                char buf[65536];
                const ssize_t n = read(p.fd, buf, sizeof buf);
                std::string& sink = p.fd == out_pipe[0] ? result.out : result.err;
                // A read of zero or an error marks that stream closed. The loop runs until both
                // stdout and stderr are closed.
                if (n > 0) {
                    sink.append(buf, static_cast<std::size_t>(n));
                } else {
                    (p.fd == out_pipe[0] ? out_open : err_open) = false;
                }
            }
        }
    }
    if (in_fd >= 0) close(in_fd);
    close(out_pipe[0]);
    close(err_pipe[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // exit_code is set only when the child exited normally; a death by signal leaves it at its
    // default.
    if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
    return result;
}

namespace {
// Above every wait a test makes while the child runs (a page step's own waits among them), so
// the wait that gives up says what it missed; only a hang ever reaches it.
constexpr auto HANG_GUARD = 2 * PATIENCE;
}  // namespace

// Stdout goes to a pipe for reader_, stderr is appended to options.stderr_file, and stdin reads
// /dev/null. A process group of 0 makes the child lead a new group whose id is its pid, so
// kill(-pid_) reaches it and whatever it starts in that group.
ChildProcess::ChildProcess(const ProcessOptions& options) {
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, options.stderr_file.c_str(),
                                     O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (!options.working_directory.empty())
        posix_spawn_file_actions_addchdir_np(&actions, options.working_directory.c_str());
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attr, 0);

    std::vector<char*> argv, envp;
    for (const auto& a : options.argv) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const auto& e : options.env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    int rc = ::posix_spawnp(&pid_, argv[0], &actions, &attr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    ::close(out[1]);
    if (rc != 0) {
        ::close(out[0]);
        throw std::runtime_error("could not start " + options.argv[0]);
    }
    // Both threads start only after pid_ is set, and both use this object until the destructor
    // joins them.
    reader_ = std::thread([this, fd = out[0]] { read_output(fd); });
    guard_ = std::thread([this] { guard(); });
}

// If wait() was never called, the group is killed and reaped first. Setting ended_ then lets the
// guard leave its loop. reader_ returns only once the pipe reaches end of file.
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
        auto n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        pending.append(buf, static_cast<std::size_t>(n));
        // Each complete line goes into lines_ without its newline and wakes the waiters. A last
        // piece with no newline is added once output ends.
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
    if (!pending.empty()) lines_.push_back(pending);
    output_ended_ = true;
    changed_.notify_all();
}

// With no deadline the guard just sleeps. When a deadline passes without being cleared, and
// without a different one set, it kills the whole group, so a stuck wait_for_line or wait() can
// return.
void ChildProcess::guard() {
    std::unique_lock lock(mutex_);
    while (!ended_) {
        if (!give_up_at_) {
            changed_.wait(lock);
            continue;
        }
        const auto give_up_at = *give_up_at_;
        if (changed_.wait_until(lock, give_up_at,
                                [&] { return ended_ || give_up_at_ != give_up_at; }))
            continue;
        ::kill(-pid_, SIGKILL);
        give_up_at_.reset();
    }
}

// seen carries over between wakeups, so each line is checked once. The call returns nullopt when
// output ends without a match, which includes a group the guard has killed.
std::optional<std::string> ChildProcess::wait_for_line(std::string_view prefix) {
    std::unique_lock lock(mutex_);
    give_up_at_ = std::chrono::steady_clock::now() + HANG_GUARD;
    changed_.notify_all();
    std::optional<std::string> found;
    for (std::size_t seen = 0; !found;) {
        for (; seen < lines_.size() && !found; ++seen)
            if (std::string_view(lines_[seen]).starts_with(prefix)) found = lines_[seen];
        if (found || output_ended_) break;
        changed_.wait(lock);
    }
    give_up_at_.reset();
    changed_.notify_all();
    return found;
}

// status_ is cached, so later calls return at once. The deadline set here lets the guard kill a
// group whose waitpid would hang, and an EINTR from waitpid is retried.
int ChildProcess::wait() {
    if (status_) return *status_;
    {
        std::lock_guard lock(mutex_);
        give_up_at_ = std::chrono::steady_clock::now() + HANG_GUARD;
    }
    changed_.notify_all();
    int raw = 0;
    while (::waitpid(pid_, &raw, 0) < 0 && errno == EINTR) {
    }
    status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    // What the program left running in its group (a bus daemon) goes with it.
    ::kill(-pid_, SIGKILL);
    {
        // ended_ stops the guard thread even while this object lives on.
        std::lock_guard lock(mutex_);
        ended_ = true;
    }
    changed_.notify_all();
    return *status_;
}

std::vector<std::string> ChildProcess::lines() {
    std::unique_lock lock(mutex_);
    // The child's end does not mean its last lines are read: the reader thread may not have run
    // since, and on a busy machine it often has not. Once wait() has returned, all of them.
    if (status_) changed_.wait_for(lock, HANG_GUARD, [&] { return output_ended_; });
    return lines_;
}

// An unset PATH falls back to "/usr/bin:/bin", and empty entries are skipped. The first candidate
// that access() finds executable wins.
std::optional<std::filesystem::path> find_on_path(std::string_view name) {
    const char* path = std::getenv("PATH");
    std::string_view dirs = path ? path : "/usr/bin:/bin";
    while (!dirs.empty()) {
        auto colon = dirs.find(':');
        auto dir = dirs.substr(0, colon);
        auto candidate = std::filesystem::path(dir) / name;
        if (!dir.empty() && ::access(candidate.c_str(), X_OK) == 0) return candidate;
        dirs = colon == std::string_view::npos ? std::string_view{} : dirs.substr(colon + 1);
    }
    return std::nullopt;
}

}  // namespace hub::testing
