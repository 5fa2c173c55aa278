#pragma once
// A path as text for the install record: bytes that are not valid UTF-8 become U+FFFD.

#include <filesystem>
#include <string>
#include <string_view>

namespace hub::install {

std::string lossy_utf8(std::string_view bytes);
inline std::string path_text(const std::filesystem::path& path) {
    return lossy_utf8(path.native());
}

}  // namespace hub::install
