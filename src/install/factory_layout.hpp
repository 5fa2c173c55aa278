#pragma once
// Listing a factory library folder (no links, bounded depth and file count) and telling whether
// the files listed there are the ones an earlier install recorded.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <vector>

#include "base/hub_error.hpp"

namespace hub::install {

inline constexpr unsigned MAX_FACTORY_DEPTH = 8;
inline constexpr std::size_t MAX_FACTORY_FILES = 50'000;

using FactoryList = std::vector<std::filesystem::path>;

// Appends the path, relative to `root`, of every file below `folder` to `list`.
[[nodiscard]] Status check_factory_layout(const std::filesystem::path& root,
                                          const std::filesystem::path& folder, unsigned depth,
                                          FactoryList& list);
[[nodiscard]] Result<FactoryList> list_factory_folder(const std::filesystem::path& root);

// The path when every component is a plain name that does not start with "."; none otherwise.
std::optional<std::filesystem::path> content_relative_path(const std::filesystem::path& path);

}  // namespace hub::install
