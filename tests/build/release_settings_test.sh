#!/bin/sh
# A build without the development stand-in must be given the hosted service's origin and key:
# the release preset alone, or the stand-in's own settings, refuse to configure. The origin must
# have the shape the download link rule reads: "https://" and a 32-character host, nothing more.
#
#   release_settings_test.sh SOURCE_DIR
set -u
src=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0

# refused NAME MESSAGE CMAKE-ARGUMENTS...
refused() {
  name=$1
  message=$2
  shift 2
  if (cd "$src" && cmake "$@" -B "$work/$name" >"$work/$name.log" 2>&1); then
    echo "FAIL: $name configured"
    status=1
  elif ! tr -s ' \n' '  ' <"$work/$name.log" | grep -qF "$message"; then
    echo "FAIL: $name refused without the message '$message':"
    cat "$work/$name.log"
    status=1
  fi
}

needs="needs the hosted service"
refused release-preset "$needs" --preset release
refused plain "$needs" -S . -G Ninja -DHUB_DEV_SERVICE=OFF
refused standin-origin "$needs" -S . -G Ninja -DHUB_DEV_SERVICE=OFF \
  -DHUB_BACKEND_BASE_URL=https://zrvhub-devstandin-000000.invalid \
  -DHUB_BACKEND_API_KEY=sb_publishable_devstandinkey000000000000000000
refused no-key "$needs" --preset release -DHUB_BACKEND_BASE_URL=https://service.example.org

# Origins whose links the program would refuse, beside one of the right shape (32 characters).
good=abcdefghijklmnopqrst.example.org
shape="32-character host and nothing else"
for origin in "https://service.example.org" "https://x$good" "https://$good:443" "https://$good/" \
  "https://$good/rest" "http://$good" "HTTPS://$good" "https://u@$good"; do
  refused "origin-$(printf %s "$origin" | tr -c 'A-Za-z0-9' _)" "$shape" --preset release \
    -DHUB_BACKEND_BASE_URL="$origin" -DHUB_BACKEND_API_KEY=sb_publishable_key
done
if ! (cd "$src" && cmake --preset release -DHUB_BACKEND_BASE_URL="https://$good" \
  -DHUB_BACKEND_API_KEY=sb_publishable_key -B "$work/good-origin" >"$work/good-origin.log" 2>&1); then
  echo "FAIL: an origin of the right shape was refused:"
  cat "$work/good-origin.log"
  status=1
fi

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
