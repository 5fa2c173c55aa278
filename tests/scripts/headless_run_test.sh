#!/bin/sh
# The headless path of scripts/run as a new user meets it: a fresh HOME, no desktop session, the
# stand-in service. Each run of scripts/run starts a stand-in of its own; signing in in one run
# stores the token in the run's own keyring, and the next run, with a new stand-in, is still
# signed in. The headless driver stands in for the window. A sign-in that waits on a keyring
# prompt runs into the time-out instead.
#
#   headless_run_test.sh SOURCE_DIR BUILD_DIR HUB_INVOKE
set -u
src=$1
build=$2
hub_invoke=$3
. "$(dirname "$0")/../support/patience.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home"

run() {
  printf '%s\n' "$1" | env -i PATH="$PATH" HOME="$work/home" HUB_RUN_BUILD=0 \
    HUB_RUN_BUILD_DIR="$build" HUB_RUN_DIR="$work/run" HUB_RUN_PROGRAM="$hub_invoke" \
    timeout "$PATIENCE" "$src/scripts/run" 2>>"$work/run.err"
}

first=$(run '{"cmd":"sign_in","args":{"email":"demo@zorvaworks.test","password":"demo-password-1"}}')
case "$first" in
  *'"ok":{'*'"email":"demo@zorvaworks.test"'*) ;;
  *) echo "FAIL: sign-in answered: $first"; cat "$work/run.err"; exit 1 ;;
esac
[ -s "$work/run/run-service-state.json" ] || { echo "FAIL: the stand-in kept no state"; exit 1; }
second=$(run '{"cmd":"restore_session"}')
case "$second" in
  *'"ok":{'*'"email":"demo@zorvaworks.test"'*) ;;
  *) echo "FAIL: the next run is not signed in: $second"; cat "$work/run.err"; exit 1 ;;
esac
[ -s "$work/run/run-keyring/password" ] || { echo "FAIL: no keyring password was made"; exit 1; }
ls "$work/run/run-keyring/keyrings/"*.keyring >/dev/null 2>&1 || { echo "FAIL: no keyring in the run's folder"; exit 1; }
exit 0
