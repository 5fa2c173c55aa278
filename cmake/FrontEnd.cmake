# Builds the web front end with npm into ui/dist, which the executable embeds. The page's types
# are checked against the records first (tools/record-types), so no bundle is built from stale ones.
find_program(NPM npm REQUIRED)
# Only ui/src is searched below its top: a recursive search for the top-level files would also
# find every namesake in node_modules and the build's own ui/dist/index.html, whose first
# appearance made the next build configure again.
file(GLOB_RECURSE HUB_UI_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/ui/src/*)
file(GLOB HUB_UI_TOP_FILES CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/ui/index.html
  ${CMAKE_SOURCE_DIR}/ui/package.json
  ${CMAKE_SOURCE_DIR}/ui/package-lock.json
  ${CMAKE_SOURCE_DIR}/ui/vite.config.*
  ${CMAKE_SOURCE_DIR}/ui/tsconfig*.json)
list(APPEND HUB_UI_SOURCES ${HUB_UI_TOP_FILES})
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
