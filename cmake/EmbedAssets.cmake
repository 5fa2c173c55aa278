# hub_embed_assets(<target> <dist_dir> [FUNCTION <name>] [BUILT_BY <stamp file>])
#
# Makes the static library <target> holding every file of <dist_dir> Brotli-compressed, with the
# script hashes for the page's policy, reachable as hub::platform::assets::<name>() (default
# embedded_assets, declared in platform/assets/embedded_assets.hpp).
#
# A folder in the source tree is embedded again when one of its files changes. A folder that a
# build step writes (the front end's, whose file names change with every build of it) is named
# with the stamp file that step touches: the folder is read when the stamp changes, not when CMake
# configures. Either way an unchanged folder runs no step at all, and the generator rewrites its
# output only when the contents changed, so a rebuilt but identical front end recompiles nothing.
function(hub_embed_assets target dist_dir)
  cmake_parse_arguments(ARG "" "FUNCTION;BUILT_BY" "" ${ARGN})
  if(NOT ARG_FUNCTION)
    set(ARG_FUNCTION embedded_assets)
  endif()
  if(ARG_BUILT_BY)
    set(inputs ${ARG_BUILT_BY})
  else()
    file(GLOB_RECURSE inputs CONFIGURE_DEPENDS ${dist_dir}/*)
  endif()
  set(generated ${CMAKE_CURRENT_BINARY_DIR}/${target}_table.cpp)
  add_custom_command(
    OUTPUT ${generated}
    COMMAND hub-embed-assets ${dist_dir} ${generated} ${ARG_FUNCTION}
    DEPENDS hub-embed-assets ${inputs}
    COMMENT "Embedding ${dist_dir}"
    VERBATIM)
  add_library(${target} STATIC ${generated})
  target_link_libraries(${target} PUBLIC hub_assets_core)
endfunction()

# Orders a table's generation after the target that builds its folder, when that target exists.
function(hub_assets_after_ui_build assets_target ui_target)
  if(TARGET ${ui_target})
    add_dependencies(${assets_target} ${ui_target})
  endif()
endfunction()
