/*
 * Forks; the child runs work and, at stop_here, writes one byte to a pipe and pauses until it is
 * killed, or it exits with status 1 if work returns.
 */
#include "support/stopped_child.hpp"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace hub::testing {

StoppedChild::StoppedChild(
    const std::function<void(const std::function<void()>& stop_here)>& work) {
    int told[2];
    if (::pipe(told) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
        ::close(told[0]);
        work([&] {
            const char byte = 1;
            (void)!::write(told[1], &byte, 1);
            for (;;) ::pause();
        });
        ::_exit(1);
    }
    ::close(told[1]);
    char byte = 0;
    // One byte read means the stop point was reached; EOF means the child exited first.
    stopped_ = pid_ > 0 && ::read(told[0], &byte, 1) == 1;
    ::close(told[0]);
}

void StoppedChild::kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

}  // namespace hub::testing
