#include "platform/process/process_id.hpp"

#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace hub::platform {

namespace fs = std::filesystem;

std::uint32_t current_process_id() { return static_cast<std::uint32_t>(::getpid()); }

bool runs_this_program(std::uint32_t pid) {
    const fs::path process = fs::path("/proc") / std::to_string(pid);
    std::error_code error;
    if (!fs::exists(process, error)) return static_cast<bool>(error);
    const fs::path program = fs::read_symlink(process / "exe", error);
    // A process that has ended but is not yet reaped has no executable left.
    if (error) return error != std::errc::no_such_file_or_directory;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    return error || program == self;
}

}  // namespace hub::platform
