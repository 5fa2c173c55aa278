#pragma once
// A set of installed file paths, compared as paths: "/" and "\" both separate components,
// repeated separators and "." components do not count, letter case does.

#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_set>

namespace hub::install {

// The comparison form of a path: its counted components joined with "/", with a leading "/"
// when the path starts at a root.
std::string path_key(std::string_view path);

class InstalledPaths {
  public:
    void add(std::string_view path) { keys_.insert(path_key(path)); }
    bool contains(const std::filesystem::path& path) const {
        return keys_.contains(path_key(path.native()));
    }
    bool empty() const { return keys_.empty(); }

  private:
    std::unordered_set<std::string> keys_;
};

}  // namespace hub::install
