# hub_signed_plugin_package(OUTPUT zip [BUNDLE Name.vst3] [VERSION x.y.z] [PUBLISHER publisher|other-publisher]
#                           [RESOURCES n] [RESOURCE_BYTES b])
# Adds the build rule for a Windows plug-in package whose module is signed with the build's
# throwaway code-signing root (dev, asan and bench builds). Depend on OUTPUT from a target.
function(hub_signed_plugin_package)
  cmake_parse_arguments(ARG "" "OUTPUT;BUNDLE;VERSION;PUBLISHER;RESOURCES;RESOURCE_BYTES" "" ${ARGN})
  if(NOT HUB_CODESIGN_DIR)
    message(FATAL_ERROR "hub_signed_plugin_package needs the build's code-signing root (HUB_DEV_CODESIGN)")
  endif()
  if(NOT ARG_BUNDLE)
    set(ARG_BUNDLE Echo.vst3)
  endif()
  if(NOT ARG_VERSION)
    set(ARG_VERSION 1.0.0)
  endif()
  if(NOT ARG_PUBLISHER)
    set(ARG_PUBLISHER publisher)
  endif()
  if(NOT ARG_RESOURCES)
    set(ARG_RESOURCES 0)
  endif()
  if(NOT ARG_RESOURCE_BYTES)
    set(ARG_RESOURCE_BYTES 0)
  endif()
  add_custom_command(
    OUTPUT ${ARG_OUTPUT}
    COMMAND hub-make-plugin-package --out ${ARG_OUTPUT}
            --cert ${HUB_CODESIGN_DIR}/${ARG_PUBLISHER}.pem --key ${HUB_CODESIGN_DIR}/${ARG_PUBLISHER}.key
            --bundle ${ARG_BUNDLE} --version ${ARG_VERSION}
            --resources ${ARG_RESOURCES} --resource-bytes ${ARG_RESOURCE_BYTES}
    DEPENDS hub-make-plugin-package hub_codesign_ca
    COMMENT "Making the signed plug-in package ${ARG_OUTPUT}"
    VERBATIM)
endfunction()
