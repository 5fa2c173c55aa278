# cmake -DKEY_FILE=public.b64 -DTEMPLATE=updater_key.hpp.in -DOUT=updater_key.hpp -P WriteUpdaterKey.cmake
file(READ ${KEY_FILE} HUB_UPDATER_PUBKEY)
string(STRIP "${HUB_UPDATER_PUBKEY}" HUB_UPDATER_PUBKEY)
configure_file(${TEMPLATE} ${OUT} @ONLY)
