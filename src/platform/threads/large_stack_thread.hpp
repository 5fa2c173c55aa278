#pragma once
// Work run to its end on a thread of its own with a stack of a given size.

#include <cstddef>
#include <expected>
#include <functional>
#include <string>

#include "platform/platform_error.hpp"

namespace hub::platform {

// Runs `work` on a new thread with a `stack_bytes` stack and waits for it. The error is the text
// of a thread that could not be started ("unable to create thread with 8MiB stack: …").
[[nodiscard]] std::expected<void, PlatformError> run_on_large_stack(
    std::size_t stack_bytes, const std::function<void()>& work);

}  // namespace hub::platform
