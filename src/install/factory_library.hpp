#pragma once
// The Velmar factory library as installed.json and the content folder show it: which record, if
// any, describes a library that is complete on disk.

#include <filesystem>

#include "package_checks/factory_names.hpp"
#include "records/install_records.hpp"

namespace hub::install {

// The content folder joined with "velmar_factory".
std::filesystem::path factory_folder(const std::filesystem::path& content_folder);

// Whether `record` is the factory library's record and every file it lists is a plain file
// inside `factory`, reached through plain folders only (from the content folder down), the marker
// among them.
bool factory_record_complete(const records::Installed& record,
                             const std::filesystem::path& factory);

}  // namespace hub::install
