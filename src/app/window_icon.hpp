#pragma once
// The window's 16 × 16 icon in RGBA byte order, compiled in from icons/16x16.rgba.

#include <array>

namespace hub::app {

extern const std::array<unsigned char, 1024> WINDOW_ICON_RGBA;

}  // namespace hub::app
