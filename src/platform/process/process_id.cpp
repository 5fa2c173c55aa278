/*
 * Reads this process's id from getpid as an unsigned 32-bit number.
 */
#include "platform/process/process_id.hpp"

#include <unistd.h>

namespace hub::platform {

std::uint32_t current_process_id() { return static_cast<std::uint32_t>(::getpid()); }

}  // namespace hub::platform
