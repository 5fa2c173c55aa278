/*
 * Turns a path into its comparison key one component at a time.
 */
#include "install/installed_paths.hpp"

namespace hub::install {

std::string path_key(std::string_view path) {
    std::string key;
    // A leading separator of either kind becomes one "/"; for example "\a\.\b//c" gives "/a/b/c",
    // and "a/b/" gives "a/b".
    if (!path.empty() && (path.front() == '/' || path.front() == '\\')) key.push_back('/');
    bool first = true;
    while (!path.empty()) {
        const auto end = path.find_first_of("/\\");
        const std::string_view part = path.substr(0, end);
        path = end == std::string_view::npos ? std::string_view{} : path.substr(end + 1);
        if (part.empty() || part == ".") continue;
        if (!first) key.push_back('/');
        key.append(part);
        first = false;
    }
    return key;
}

}  // namespace hub::install
