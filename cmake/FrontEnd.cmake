# Builds the web front end with npm into ui/dist, which the executable embeds. The page's types
# are checked against the records first (tools/record-types), so no bundle is built from stale ones.
find_program(NPM npm REQUIRED)
file(GLOB_RECURSE HUB_UI_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/ui/src/*
  ${CMAKE_SOURCE_DIR}/ui/index.html
  ${CMAKE_SOURCE_DIR}/ui/package.json
  ${CMAKE_SOURCE_DIR}/ui/vite.config.*
  ${CMAKE_SOURCE_DIR}/ui/tsconfig*.json)
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/ui-build.stamp
  COMMAND record-types --check ${CMAKE_SOURCE_DIR}/ui/src/records.generated.ts
  COMMAND ${NPM} run build --silent
  COMMAND ${CMAKE_COMMAND} -E touch ${CMAKE_BINARY_DIR}/ui-build.stamp
  WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}/ui
  DEPENDS ${HUB_UI_SOURCES} record-types
  COMMENT "Building the web front end"
  VERBATIM)
add_custom_target(hub_ui DEPENDS ${CMAKE_BINARY_DIR}/ui-build.stamp)
