#pragma once
// The machine-wide plug-in folder of a bundle format, where copies the Hub did not place may sit.

#include <filesystem>

#include "records/enums.hpp"

namespace hub::install {

// vst3: "ProgramFiles" (when set and not empty) joined with "Common Files" and "VST3", else the
// system's VST3 folder, /usr/lib/vst3. au: an empty path. Never fails.
std::filesystem::path system_plugin_folder(records::BundleFormat format);

}  // namespace hub::install
