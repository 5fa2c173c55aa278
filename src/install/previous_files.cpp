/*
 * Gathers into one PathSet the recorded files of every install record whose slug matches, so
 * entries equal as paths count once.
 */
#include "install/previous_files.hpp"

namespace hub::install {

PathSet previously_installed_files(const std::vector<records::Installed>& list,
                                   std::string_view slug) {
    PathSet files;
    for (const auto& record : list)
        if (record.product_slug == slug)
            for (const auto& file : record.files) files.insert(file);
    return files;
}

}  // namespace hub::install
