#pragma once
// The error value of the platform layer: what went wrong, in words a log line can carry.

#include <string>

namespace hub::platform {

struct PlatformError {
    std::string message;
};

}  // namespace hub::platform
