#pragma once
// The ProductVersion text of a Windows module's version resource (VS_VERSIONINFO), read by our
// own bounds-checked walk: the image's headers, its resource directory, the version blocks.

#include <optional>
#include <string>
#include <string_view>

#include "platform/codesign/pe_image.hpp"

namespace hub::platform {

// The ProductVersion string in UTF-8, absent when the file is no module or has none.
std::optional<std::string> read_pe_product_version(const ReadAt& read_at);
std::optional<std::string> read_pe_product_version(std::string_view image);

// ProductVersion of a version resource blob alone (the data the resource entry points at).
std::optional<std::string> product_version_of_blob(std::string_view blob);

}  // namespace hub::platform
