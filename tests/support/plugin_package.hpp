#pragma once
// The members of a Windows plug-in package: one VST3 bundle with its module in the standard
// place, resource files beside it, and folder entries if wanted.

#include <string>
#include <utility>
#include <vector>

#include "support/zip_writer.hpp"

namespace hub::testing {

struct PluginPackage {
    std::string bundle = "Echo.vst3";
    std::string module;  // the module file's bytes (signed or not)
    // Further files, by their path inside the bundle ("Contents/Resources/x.txt").
    std::vector<std::pair<std::string, std::string>> resources;
    bool folder_entries = true;
    bool deflate = true;
};

// "Echo.vst3/Contents/x86_64-win/Echo.vst3"
std::string module_member_name(const std::string& bundle);
std::vector<ZipMember> plugin_package_members(const PluginPackage& package);

}  // namespace hub::testing
