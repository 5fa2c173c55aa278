# hub_embed_assets(<target> <dist_dir> [FUNCTION <name>] [DEPENDS <target>...])
#
# Makes the static library <target> holding every file of <dist_dir> Brotli-compressed, with the
# script hashes for the page's policy, reachable as hub::platform::assets::<name>() (default
# embedded_assets, declared in platform/assets/embedded_assets.hpp).
#
# The folder is read when the build runs, not when CMake configures, because the front end's file
# names change with every build of it. The generator runs on every build and rewrites its output
# only when the folder's contents changed, so an unchanged front end recompiles nothing.
function(hub_embed_assets target dist_dir)
  cmake_parse_arguments(ARG "" "FUNCTION" "DEPENDS" ${ARGN})
  if(NOT ARG_FUNCTION)
    set(ARG_FUNCTION embedded_assets)
  endif()
  set(generated ${CMAKE_CURRENT_BINARY_DIR}/${target}_table.cpp)
  add_custom_target(${target}_generate
    COMMAND hub-embed-assets ${dist_dir} ${generated} ${ARG_FUNCTION}
    BYPRODUCTS ${generated}
    COMMENT "Embedding ${dist_dir}"
    VERBATIM)
  if(ARG_DEPENDS)
    add_dependencies(${target}_generate ${ARG_DEPENDS})
  endif()
  add_library(${target} STATIC ${generated})
  add_dependencies(${target} ${target}_generate)
  target_link_libraries(${target} PUBLIC hub_assets_core)
endfunction()

# Orders a table's generation after the target that builds its folder, when that target exists.
function(hub_assets_after_ui_build generate_target ui_target)
  if(TARGET ${ui_target})
    add_dependencies(${generate_target} ${ui_target})
  endif()
endfunction()
