#pragma once
// Tests on paths that installed.json lists, read without following links: whether a listed file
// lies inside its product's folder and is reached without passing a link.

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace hub::install {

// What an entry is by its own attributes.
enum class EntryKind { Missing, PlainFile, PlainFolder, Link, Unreadable };
EntryKind entry_kind(const std::filesystem::path& path);

// The components of `file` after those of `folder`, when `file` lies inside `folder` and every
// one of them is a plain name (no "..", no root or drive component). None otherwise, and none for
// the folder itself.
std::optional<std::vector<std::string>> components_inside(std::string_view file,
                                                          std::string_view folder);

enum class WayCheck { Plain, Missing, NotPlain };

// Whether every folder between `folder` and the entry `inner` names (the entry's parent, its
// parent, …, stopping before `folder`) is a plain folder. Folders found plain are remembered in
// `plain_folders` and not read again. Missing: a folder on the way does not exist.
WayCheck folders_on_the_way(const std::filesystem::path& folder,
                            const std::vector<std::string>& inner,
                            std::set<std::filesystem::path>& plain_folders);

// `folder` joined with the components.
std::filesystem::path joined(const std::filesystem::path& folder,
                             const std::vector<std::string>& inner);

}  // namespace hub::install
