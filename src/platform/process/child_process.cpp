/*
 * Runs a program as a child with posix_spawn and collects its output: standard input is opened on
 * /dev/null, standard output and standard error go to two close-on-exec pipes, and the environment
 * is this process's with the command's overrides swapped in. The parent closes its write ends,
 * drains both pipes with poll until both reach end of file, then reaps the child and turns its
 * wait status into an exit code. Every descriptor is held by Fd, so each early return closes what
 * was opened.
 */
#include "platform/process/child_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "base/hub_error.hpp"

extern char** environ;

namespace hub::platform {

namespace {

// Formats an errno-style code as "could not run \"{program}\": {description}"; spawn failures pass
// their returned code here, other failures pass errno.
PlatformError run_error(const std::string& program, int error) {
    return {"could not run \"" + program +
            "\": " + describe_error_code(std::error_code(error, std::system_category()))};
}

// Owns one descriptor and closes it when destroyed or reset; it cannot be copied, so each
// descriptor is closed exactly once.
class Fd {
  public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() { reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    void reset() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

  private:
    int fd_ = -1;
};

// The environment of this process with `extra` set on top.
std::vector<std::string> child_environment(const ChildCommand& command) {
    std::vector<std::string> env;
    for (char** e = environ; e && *e; ++e) {
        std::string_view entry(*e);
        // An entry is dropped when it reads "NAME=..." for an override name: with an override for
        // PATH, "PATH=/usr/bin" goes but "PATHEXT=x" stays, because the character right after the
        // name must be '='.
        bool replaced = false;
        for (const auto& [name, value] : command.env)
            if (entry.size() > name.size() && entry.starts_with(name) && entry[name.size()] == '=')
                replaced = true;
        if (!replaced) env.emplace_back(entry);
    }
    // Overrides are appended after the kept entries in the command's order; a name listed twice in
    // the command is appended twice.
    for (const auto& [name, value] : command.env) env.push_back(name + "=" + value);
    return env;
}

// Reads both pipes until both are closed, so that neither can fill up and stall the child.
int drain(int out_fd, int err_fd, std::string& out, std::string& err) {
    std::array<pollfd, 2> fds{{{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}}};
    std::array<std::string*, 2> sinks{&out, &err};
    char buffer[16384];
    // Counts the pipes not yet at end of file; the loop ends when both have closed.
    int open = 2;
    while (open > 0) {
        // A poll failure other than EINTR ends the drain with errno, leaving whatever was read so
        // far in the outputs.
        if (::poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        for (std::size_t i = 0; i < fds.size(); ++i) {
            // A pipe already closed has its fd set to -1, which poll skips and reports with no
            // events.
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[i]->append(buffer, static_cast<std::size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                fds[i].fd = -1;
                --open;
            }
        }
    }
    return 0;
}

}  // namespace

std::expected<ChildOutcome, PlatformError> run_child(const ChildCommand& command) {
    int out_pipe[2], err_pipe[2];
    // Close-on-exec keeps the pipe ends out of the child except for the dup2 copies on descriptors
    // 1 and 2, which do not inherit the flag.
    if (::pipe2(out_pipe, O_CLOEXEC) != 0)
        return std::unexpected(run_error(command.program, errno));
    // Wrapped at once, so a failure of the second pipe2 closes the first pair.
    Fd out_read(out_pipe[0]), out_write(out_pipe[1]);
    if (::pipe2(err_pipe, O_CLOEXEC) != 0)
        return std::unexpected(run_error(command.program, errno));
    Fd err_read(err_pipe[0]), err_write(err_pipe[1]);

    std::vector<std::string> env = child_environment(command);
    std::vector<char*> envp;
    // envp and argv point into the strings of env and args, which must live until the spawn
    // returns.
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    // The child's argv[0] is the program exactly as given, path or bare name.
    std::vector<std::string> args{command.program};
    args.insert(args.end(), command.args.begin(), command.args.end());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out_write.get(), STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err_write.get(), STDERR_FILENO);
    pid_t pid = 0;
    // A name without "/" is searched for by posix_spawnp; a name with one is used as a path.
    const int spawned = command.program.find('/') == std::string::npos
                            ? ::posix_spawnp(&pid, command.program.c_str(), &actions, nullptr,
                                             argv.data(), envp.data())
                            : ::posix_spawn(&pid, command.program.c_str(), &actions, nullptr,
                                            argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns its error number instead of setting errno.
    if (spawned != 0) return std::unexpected(run_error(command.program, spawned));
    // The parent must drop its write ends, or the drain would never see end of file.
    out_write.reset();
    err_write.reset();

    ChildOutcome outcome;
    const int drained = drain(out_read.get(), err_read.get(), outcome.out, outcome.err);
    // A child still writing must not block on a full pipe while it is waited for.
    out_read.reset();
    err_read.reset();
    int status = 0;
    // The child is always reaped, also after a failed drain, so no zombie is left; EINTR retries
    // the wait.
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return std::unexpected(run_error(command.program, errno));
    }
    if (drained != 0) return std::unexpected(run_error(command.program, drained));
    if (WIFEXITED(status)) {
        outcome.exit_code = WEXITSTATUS(status);
    } else {
        outcome.killed = true;
        // A child killed by signal 9 reports 137 and killed set to true.
        outcome.exit_code = 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    }
    return outcome;
}

}  // namespace hub::platform
