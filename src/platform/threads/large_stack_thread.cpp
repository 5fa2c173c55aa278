/*
 * Runs a callable on a new pthread whose stack size is set through thread attributes, and blocks
 * the caller until that thread ends.
 */
#include "platform/threads/large_stack_thread.hpp"

#include <pthread.h>

#include <cstring>

namespace hub::platform {

std::expected<void, std::string> run_on_large_stack(std::size_t stack_bytes, const std::function<void()>& work) {
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, stack_bytes);
    pthread_t thread;
    // The lambda captures nothing, so it converts to the plain function pointer pthread_create
    // takes; the callable travels through the void* argument.
    const int err = pthread_create(
        &thread, &attr,
        [](void* p) -> void* {
            (*static_cast<const std::function<void()>*>(p))();
            return nullptr;
        },
        const_cast<std::function<void()>*>(&work));
    // The attributes are only read when the thread is created, so they can go before the join.
    pthread_attr_destroy(&attr);
    if (err != 0) {
        // The size is shown in whole MiB, rounded down: 8388608 bytes reads as "8MiB".
        return std::unexpected("unable to create thread with " + std::to_string(stack_bytes / (1024 * 1024)) +
                               "MiB stack: " + std::string(std::strerror(err)) + " (os error " +
                               std::to_string(err) + ")");
    }
    // `work` is borrowed by reference, and the join keeps it alive until the thread is done with
    // it.
    pthread_join(thread, nullptr);
    return {};
}

}  // namespace hub::platform
