# The public key that every update installer must be signed with, as the generated header
# hub/updater_key.hpp. A build given HUB_UPDATER_PUBKEY uses it as it is (empty: a build that
# answers that update checking is unavailable). With HUB_DEV_UPDATE_KEY and no key given, the
# build makes a throwaway key pair with hub-minisign and signs the stand-in's update feed with it.
set(HUB_UPDATER_KEY_TEMPLATE ${CMAKE_SOURCE_DIR}/src/update/updater_key.hpp.in)
set(HUB_UPDATER_KEY_HEADER ${CMAKE_BINARY_DIR}/generated/hub/updater_key.hpp)
set(HUB_DEV_UPDATE_KEY_DIR ${CMAKE_BINARY_DIR}/dev-update-key)
if(HUB_DEV_UPDATE_KEY AND NOT HUB_UPDATER_PUBKEY)
  set(HUB_DEV_UPDATE_SIGNING ON)
else()
  set(HUB_DEV_UPDATE_SIGNING OFF)
endif()

function(hub_updater_key target)
  if(HUB_DEV_UPDATE_SIGNING)
    add_custom_command(
      OUTPUT ${HUB_UPDATER_KEY_HEADER} ${HUB_DEV_UPDATE_KEY_DIR}/secret.key ${HUB_DEV_UPDATE_KEY_DIR}/public.b64
      COMMAND hub-minisign keygen ${HUB_DEV_UPDATE_KEY_DIR}
      COMMAND ${CMAKE_COMMAND} -DKEY_FILE=${HUB_DEV_UPDATE_KEY_DIR}/public.b64 -DTEMPLATE=${HUB_UPDATER_KEY_TEMPLATE}
              -DOUT=${HUB_UPDATER_KEY_HEADER} -P ${CMAKE_SOURCE_DIR}/cmake/WriteUpdaterKey.cmake
      DEPENDS ${HUB_UPDATER_KEY_TEMPLATE} ${CMAKE_SOURCE_DIR}/cmake/WriteUpdaterKey.cmake
      COMMENT "Making the development build's throwaway update-signing key"
      VERBATIM)
    add_custom_target(hub_dev_update_key DEPENDS ${HUB_UPDATER_KEY_HEADER})
    add_dependencies(${target} hub_dev_update_key)
  else()
    configure_file(${HUB_UPDATER_KEY_TEMPLATE} ${HUB_UPDATER_KEY_HEADER} @ONLY)
  endif()
endfunction()
