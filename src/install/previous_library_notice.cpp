/*
 * Writes a single line to standard error naming the factory folder that was kept, with its path
 * first made UTF-8 text by path_text.
 */
#include "install/previous_library_notice.hpp"

#include <cstdio>
#include <string>

#include "base/paths.hpp"

namespace hub::install {

void say_previous_library_kept(const std::filesystem::path& folder) {
    const std::string line = "[hub] Previous factory folder preserved at " + path_text(folder) +
                             " because its contents changed during installation.\n";
    std::fputs(line.c_str(), stderr);
}

}  // namespace hub::install
