#pragma once
// How the tests wait for what happens outside their own thread (a child process, a window, a
// service, a file): they look again until it has happened, and give up only after PATIENCE, far
// beyond what a passing run takes even on a machine many times slower than a developer's, where
// the suites share the processors with builds and with each other. Only a hang reaches it.

#include <chrono>
#include <thread>

namespace hub::testing {

inline constexpr std::chrono::seconds PATIENCE{120};

// Asks `done` until it answers true, pausing `every` between looks: true as soon as it does,
// false once PATIENCE has passed without it.
template <class Done>
bool eventually(Done&& done, std::chrono::milliseconds every = std::chrono::milliseconds(20)) {
    const auto give_up = std::chrono::steady_clock::now() + PATIENCE;
    for (;;) {
        if (done()) return true;
        if (std::chrono::steady_clock::now() > give_up) return false;
        std::this_thread::sleep_for(every);
    }
}

}  // namespace hub::testing
