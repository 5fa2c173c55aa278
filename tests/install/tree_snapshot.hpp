#pragma once
// Everything below a folder as one comparable text: each entry's relative path, its kind and a
// file's content, in name order. Links are shown, never followed.

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_dir.hpp"

namespace hub::install::testing {

inline std::string tree_snapshot(const std::filesystem::path& folder) {
    namespace fs = std::filesystem;
    std::vector<std::string> lines;
    std::error_code error;
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        const auto rel = fs::relative(it->path(), folder).string();
        if (it->is_symlink())
            lines.push_back(rel + " -> " + fs::read_symlink(it->path()).string());
        else if (it->is_directory())
            lines.push_back(rel + "/");
        else
            lines.push_back(rel + " = " + hub::testing::read_file(it->path()));
    }
    std::sort(lines.begin(), lines.end());
    std::string out;
    for (const auto& line : lines) out += line + "\n";
    return out;
}

}  // namespace hub::install::testing
