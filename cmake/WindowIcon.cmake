# Compiles icons/16x16.rgba into a C++ array: the window's icon travels inside the executable.
function(hub_window_icon_source out_var)
  set(icon ${CMAKE_SOURCE_DIR}/icons/16x16.rgba)
  set(generated ${CMAKE_BINARY_DIR}/generated/window_icon.cpp)
  file(READ ${icon} hex HEX)
  string(LENGTH "${hex}" hex_length)
  if(NOT hex_length EQUAL 2048)
    message(FATAL_ERROR "icons/16x16.rgba must hold exactly 1024 bytes")
  endif()
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  file(CONFIGURE OUTPUT ${generated} CONTENT
"// Generated from icons/16x16.rgba.
#include \"app/window_icon.hpp\"
namespace hub::app {
const std::array<unsigned char, 1024> WINDOW_ICON_RGBA{${bytes}};
}  // namespace hub::app
")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${icon})
  set(${out_var} ${generated} PARENT_SCOPE)
endfunction()
