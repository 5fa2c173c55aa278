#!/bin/sh
# The headless path of scripts/run as a new user meets it: a fresh HOME, no desktop session, the
# stand-in service. Signing in stores the token in the run's own keyring, and the next run is
# still signed in. A sign-in that waits on a keyring prompt runs into the time-out instead.
#
#   headless_run_test.sh SOURCE_DIR HUB_INVOKE DEVSERVICE TLS_DIR
set -u
src=$1
hub_invoke=$2
devservice=$3
tls_dir=$4
work=$(mktemp -d)
service_pid=
cleanup() {
  [ -n "$service_pid" ] && kill "$service_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/home" "$work/files"

"$devservice" --seed "$src/tools/devservice/seed.json" --tls-dir "$tls_dir" --port 0 \
  --port-file "$work/port" --files "$work/files" 2>"$work/service.err" &
service_pid=$!
for _ in $(seq 1 100); do [ -s "$work/port" ] && break; sleep 0.1; done
[ -s "$work/port" ] || { echo "FAIL: the stand-in service did not start"; cat "$work/service.err"; exit 1; }

run() {
  printf '%s\n' "$1" | env -i PATH="$PATH" HOME="$work/home" HUB_DEV_SERVICE_PORT="$(cat "$work/port")" \
    timeout 60 "$src/scripts/with-headless-session" "$work/keyring" "$hub_invoke" 2>>"$work/hub.err"
}

first=$(run '{"cmd":"sign_in","args":{"email":"demo@zorvaworks.test","password":"demo-password-1"}}')
case "$first" in
  *'"ok":{'*'"email":"demo@zorvaworks.test"'*) ;;
  *) echo "FAIL: sign-in answered: $first"; cat "$work/hub.err"; exit 1 ;;
esac
second=$(run '{"cmd":"restore_session"}')
case "$second" in
  *'"ok":{'*'"email":"demo@zorvaworks.test"'*) ;;
  *) echo "FAIL: the next run is not signed in: $second"; cat "$work/hub.err"; exit 1 ;;
esac
[ -s "$work/keyring/password" ] || { echo "FAIL: no keyring password was made"; exit 1; }
ls "$work/keyring/keyrings/"*.keyring >/dev/null 2>&1 || { echo "FAIL: no keyring in the run's folder"; exit 1; }
exit 0
