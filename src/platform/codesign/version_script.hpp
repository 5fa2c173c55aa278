#pragma once
// The stand-in for the version script that Windows runs through PowerShell: the module's
// ProductVersion written without a line break, or nothing when it has none; a file that cannot
// be read ends the script with a failure exit code.

#include <filesystem>

#include "platform/process/child_process.hpp"

namespace hub::platform {

ChildOutcome run_version_script(const std::filesystem::path& module);

}  // namespace hub::platform
