#pragma once
// previously_installed_files: the files earlier installs of a product placed, which a reinstall
// may replace.

#include <string_view>
#include <vector>

#include "install/path_compare.hpp"
#include "records/install_records.hpp"

namespace hub::install {

// The `files` of every record of `slug` (not only the first), compared as paths.
PathSet previously_installed_files(const std::vector<records::Installed>& list,
                                   std::string_view slug);

}  // namespace hub::install
