#pragma once
// The media type the page server gives a file, chosen by its extension.

#include <string_view>

namespace hub::platform {

std::string_view media_type_for(std::string_view path);

}  // namespace hub::platform
