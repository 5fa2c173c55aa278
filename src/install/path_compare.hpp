#pragma once
// Paths compared as paths: component by component, "/" and "\" both separating, repeated
// separators and "." components not counting, letter case counting. Recorded paths come from
// installed.json as text, so the comparison works on text as well as on paths.

#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace hub::install {

// The components of a path: a leading separator becomes the component "/", empty and "."
// components are dropped, ".." stays as written.
std::vector<std::string> path_components(std::string_view path);
std::vector<std::string> path_components(const std::filesystem::path& path);

bool same_path(std::string_view a, std::string_view b);
// True when the leading components of `path` are all the components of `folder` (a folder lies
// inside itself).
bool path_inside(std::string_view path, std::string_view folder);

// A set of paths compared as paths.
class PathSet {
  public:
    void insert(std::string_view path);
    bool contains(std::string_view path) const;
    bool contains(const std::filesystem::path& path) const;
    std::size_t size() const { return keys_.size(); }

  private:
    std::set<std::vector<std::string>> keys_;
};

}  // namespace hub::install
