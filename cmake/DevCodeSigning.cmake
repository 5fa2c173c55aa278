# The development code-signing root, the expected publisher and a second publisher, made at
# build time into HUB_CODESIGN_DIR (ca.pem, ca.key, publisher.pem, publisher.key,
# other-publisher.pem, other-publisher.key). Sets HUB_CODESIGN_CA_FILE and
# HUB_EXPECTED_PUBLISHER_SUBJECT for this configuration.
set(HUB_DEV_PUBLISHER_CN "ZORVA Works")
set(HUB_DEV_PUBLISHER_O "ZORVA Works")
set(HUB_DEV_PUBLISHER_L "Hamburg")
set(HUB_DEV_PUBLISHER_S "Hamburg")
set(HUB_DEV_PUBLISHER_C "DE")
set(HUB_EXPECTED_PUBLISHER_SUBJECT
  "CN=${HUB_DEV_PUBLISHER_CN}, O=${HUB_DEV_PUBLISHER_O}, L=${HUB_DEV_PUBLISHER_L}, S=${HUB_DEV_PUBLISHER_S}, C=${HUB_DEV_PUBLISHER_C}")
string(LENGTH "${HUB_EXPECTED_PUBLISHER_SUBJECT}" subject_length)
if(NOT subject_length EQUAL 57)
  message(FATAL_ERROR "The publisher subject must be 57 bytes long, not ${subject_length}")
endif()

set(HUB_CODESIGN_DIR ${CMAKE_BINARY_DIR}/codesign)
set(HUB_CODESIGN_CA_FILE ${HUB_CODESIGN_DIR}/ca.pem)
set(HUB_MAKE_CODESIGN_CA ${CMAKE_SOURCE_DIR}/tools/fixtures/make-codesign-ca.sh)
set(codesign_files
  ${HUB_CODESIGN_DIR}/ca.pem ${HUB_CODESIGN_DIR}/ca.key
  ${HUB_CODESIGN_DIR}/publisher.pem ${HUB_CODESIGN_DIR}/publisher.key
  ${HUB_CODESIGN_DIR}/other-publisher.pem ${HUB_CODESIGN_DIR}/other-publisher.key)
add_custom_command(
  OUTPUT ${codesign_files}
  COMMAND sh ${HUB_MAKE_CODESIGN_CA} ${HUB_CODESIGN_DIR}
          ${HUB_DEV_PUBLISHER_CN} ${HUB_DEV_PUBLISHER_O} ${HUB_DEV_PUBLISHER_L}
          ${HUB_DEV_PUBLISHER_S} ${HUB_DEV_PUBLISHER_C}
  DEPENDS ${HUB_MAKE_CODESIGN_CA}
  COMMENT "Making the throwaway code-signing root and publisher certificates"
  VERBATIM)
add_custom_target(hub_codesign_ca ALL DEPENDS ${codesign_files})
