# Release files of the stand-in service's default seed (tools/devservice/seed.json), made at build
# time into DEVSERVICE_FILES_DIR; scripts/run serves that folder (target devservice_files):
#   - the update feed's newer Hub, whose installer only records that it ran, signed with the
#     build's throwaway update key;
#   - signed demo plug-in packages (Velmar, Solenne Strings, Cinder Preset Pack) and Velmar's
#     factory library (a signed content package), made with the package fixture tools and the
#     build's throwaway code-signing publisher. Aurora Keys Expansion has no release.
set(DEVSERVICE_FILES_DIR ${CMAKE_BINARY_DIR}/devservice-files)
set(devservice_files)

if(HUB_DEV_UPDATE_SIGNING)
  set(DEV_UPDATE_VERSION 0.2.0)
  set(dev_installer ${DEVSERVICE_FILES_DIR}/ZORVA-Hub_${DEV_UPDATE_VERSION}_linux-x86_64.sh)
  configure_file(${CMAKE_SOURCE_DIR}/tools/devservice/update/installer.sh.in ${dev_installer} @ONLY)
  add_custom_command(
    OUTPUT ${dev_installer}.sig
    COMMAND hub-minisign sign --base64 ${HUB_DEV_UPDATE_KEY_DIR}/secret.key ${dev_installer} ${dev_installer}.sig
    DEPENDS ${dev_installer} ${HUB_DEV_UPDATE_KEY_DIR}/secret.key hub_dev_update_key
    COMMENT "Signing the stand-in's update installer"
    VERBATIM)
  list(APPEND devservice_files ${dev_installer}.sig)
endif()

if(TARGET hub-make-plugin-package AND HUB_CODESIGN_DIR)
  foreach(demo "velmar-1.4.0;Velmar;24" "solenne-2.0.3;Solenne;4" "cinder_presets-1.0.0;Cinder;1")
    list(GET demo 0 name)
    list(GET demo 1 bundle)
    list(GET demo 2 resources)
    string(REGEX REPLACE ".*-" "" version ${name})
    hub_signed_plugin_package(OUTPUT ${DEVSERVICE_FILES_DIR}/${name}-windows.zip BUNDLE ${bundle}.vst3
                              VERSION ${version} RESOURCES ${resources} RESOURCE_BYTES 1048576)
    list(APPEND devservice_files ${DEVSERVICE_FILES_DIR}/${name}-windows.zip)
  endforeach()
  set(factory ${DEVSERVICE_FILES_DIR}/velmar_factory-1.2.0.zip)
  add_custom_command(
    OUTPUT ${factory}
    COMMAND hub-make-content-package --out ${factory} --cert ${HUB_CODESIGN_DIR}/publisher.pem
            --key ${HUB_CODESIGN_DIR}/publisher.key --slug velmar_factory --version 1.2.0
            --samples 8 --sample-bytes 1048576
    DEPENDS hub-make-content-package hub_codesign_ca
    COMMENT "Making the demo factory library velmar_factory-1.2.0.zip"
    VERBATIM)
  list(APPEND devservice_files ${factory})
endif()

add_custom_target(devservice_files DEPENDS ${devservice_files})
