/*
 * Lists a plug-in package's ZIP members: the module at bundle/Contents/x86_64-win/bundle, then
 * each resource under the bundle folder. With folder_entries set, each parent folder gets one
 * entry, ending in a slash, just before the first file inside it, e.g. Echo.vst3/,
 * Echo.vst3/Contents/ and Echo.vst3/Contents/x86_64-win/ ahead of the module.
 */
#include "support/plugin_package.hpp"

#include <set>

namespace hub::testing {

std::string module_member_name(const std::string& bundle) {
    return bundle + "/Contents/x86_64-win/" + bundle;
}

std::vector<ZipMember> plugin_package_members(const PluginPackage& package) {
    std::vector<ZipMember> members;
    std::set<std::string> folders;
    auto add_folders = [&](const std::string& path) {
        for (std::size_t slash = path.find('/'); slash != std::string::npos;
             slash = path.find('/', slash + 1)) {
            const std::string folder = path.substr(0, slash + 1);
            if (package.folder_entries && folders.insert(folder).second)
                members.push_back(folder_member(folder));
        }
    };
    const std::string module = module_member_name(package.bundle);
    add_folders(module);
    members.push_back(file_member(module, package.module, package.deflate));
    for (const auto& [path, data] : package.resources) {
        const std::string name = package.bundle + "/" + path;
        add_folders(name);
        members.push_back(file_member(name, data, package.deflate));
    }
    return members;
}

}  // namespace hub::testing
