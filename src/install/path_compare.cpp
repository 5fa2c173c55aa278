/*
 * Reduces a path to a list of component strings and compares those lists, so two spellings that
 * differ only in separators, repeated separators or "." components compare equal. same_path,
 * path_inside and PathSet all go through path_components, and PathSet keys its std::set by the
 * component vectors themselves.
 */
#include "install/path_compare.hpp"

#include <algorithm>

namespace hub::install {

std::vector<std::string> path_components(std::string_view path) {
    std::vector<std::string> parts;
    // The leading separator is kept as a component of its own, so "/a" and "\a" both give {"/",
    // "a"} while "a" gives {"a"} and stays different.
    if (!path.empty() && (path.front() == '/' || path.front() == '\\')) parts.emplace_back("/");
    std::size_t start = 0;
    // The test is `<=` so that a start just past a trailing separator still runs once; that empty
    // piece is dropped, so "a//b/" gives only {"a", "b"}.
    while (start <= path.size()) {
        const std::size_t sep = path.find_first_of("/\\", start);
        const std::size_t end = sep == std::string_view::npos ? path.size() : sep;
        const std::string_view part = path.substr(start, end - start);
        if (!part.empty() && part != ".") parts.emplace_back(part);
        if (sep == std::string_view::npos) break;
        start = sep + 1;
    }
    return parts;
}

std::vector<std::string> path_components(const std::filesystem::path& path) {
    return path_components(std::string_view(path.native()));
}

bool same_path(std::string_view a, std::string_view b) {
    return path_components(a) == path_components(b);
}

bool path_inside(std::string_view path, std::string_view folder) {
    const auto inner = path_components(path);
    const auto outer = path_components(folder);
    // A prefix test on components: "/a/b" lies inside "/a" because {"/", "a"} matches the start of
    // {"/", "a", "b"}; ".." is not resolved, so "/a/../b" also counts as inside "/a".
    return inner.size() >= outer.size() && std::equal(outer.begin(), outer.end(), inner.begin());
}

void PathSet::insert(std::string_view path) { keys_.insert(path_components(path)); }

bool PathSet::contains(std::string_view path) const {
    return keys_.contains(path_components(path));
}

bool PathSet::contains(const std::filesystem::path& path) const {
    return contains(std::string_view(path.native()));
}

}  // namespace hub::install
