#pragma once
// Hands work to the thread that runs the GTK main loop (the default main context).

#include <functional>

namespace hub::platform {

// Runs `fn` on the main thread: at once when called there while the loop runs, else on a later
// turn of the loop. Callable from any thread.
void post_to_main_thread(std::function<void()> fn);

}  // namespace hub::platform
