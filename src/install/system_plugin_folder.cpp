/*
 * Picks the machine-wide VST3 folder from the ProgramFiles environment variable, treating an empty
 * value as unset and falling back to /usr/lib/vst3; other formats get an empty path.
 */
#include "install/system_plugin_folder.hpp"

#include <cstdlib>

namespace hub::install {

std::filesystem::path system_plugin_folder(records::BundleFormat format) {
    if (format != records::BundleFormat::Vst3) return {};
    const char* program_files = std::getenv("ProgramFiles");
    if (program_files && *program_files)
        return std::filesystem::path(program_files) / "Common Files" / "VST3";
    return "/usr/lib/vst3";
}

}  // namespace hub::install
