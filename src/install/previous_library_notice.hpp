#pragma once
// The one line on standard error that says where a factory library set aside during a reinstall
// was kept, because it could not be shown to hold only what was judged the Hub's own.

#include <filesystem>

namespace hub::install {

void say_previous_library_kept(const std::filesystem::path& folder);

}  // namespace hub::install
