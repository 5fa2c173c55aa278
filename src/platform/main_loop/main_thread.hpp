#pragma once
// Hands work to the thread that runs the GTK main loop (the default main context).

#include <functional>

namespace hub::platform {

// Runs `fn` on the main thread on a later turn of the loop, also when called there. Callable from
// any thread, also before the loop runs.
void post_to_main_thread(std::function<void()> fn);

}  // namespace hub::platform
