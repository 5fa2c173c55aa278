#!/bin/sh
# A build without the development stand-in must be given the hosted service's origin and key:
# the release preset alone, or the stand-in's own settings, refuse to configure.
#
#   release_settings_test.sh SOURCE_DIR
set -u
src=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0

refused() {
  name=$1
  shift
  if (cd "$src" && cmake "$@" -B "$work/$name" >"$work/$name.log" 2>&1); then
    echo "FAIL: $name configured"
    status=1
  elif ! tr -s ' \n' '  ' <"$work/$name.log" | grep -q "needs the hosted service"; then
    echo "FAIL: $name refused without the message:"
    cat "$work/$name.log"
    status=1
  fi
}

refused release-preset --preset release
refused plain -S . -G Ninja -DHUB_DEV_SERVICE=OFF
refused standin-origin -S . -G Ninja -DHUB_DEV_SERVICE=OFF \
  -DHUB_BACKEND_BASE_URL=https://zrvhub-devstandin-000000.invalid \
  -DHUB_BACKEND_API_KEY=sb_publishable_devstandinkey000000000000000000
refused no-key --preset release -DHUB_BACKEND_BASE_URL=https://service.example.org

# The stand-in's name is reserved and 32 characters long, as the service's hosts are.
host=$(sed -n 's|.*"HUB_BACKEND_BASE_URL": "https://\([^"]*\)".*|\1|p' "$src/CMakePresets.json")
case "$host" in
  *.invalid) ;;
  *) echo "FAIL: development origin host '$host' is not under .invalid"; status=1 ;;
esac
[ "${#host}" -eq 32 ] || { echo "FAIL: development origin host '$host' is not 32 characters"; status=1; }
for file in tools/devservice/seed.json tools/devservice/make-ca.sh tests/support/standin_service.hpp; do
  grep -q "$host" "$src/$file" || { echo "FAIL: $file does not name $host"; status=1; }
done
exit $status
