#!/bin/sh
# The daemons of scripts/with-headless-session (the session of scripts/run without a desktop)
# speak only when something is wrong. Inside the session the command starts what the window
# starts, the accessibility bus and its registry, and a service that fails: none of the daemons'
# routine start-up notes reaches the caller, while the failed service is still reported, in the
# bus's words and its own. The command's own output reaches the caller untouched, even a line
# that reads like a daemon's note.
#
#   headless_session_quiet_test.sh SOURCE_DIR
set -u
src=$1
work=$(mktemp -d)
mark="HUB_QUIET_TEST_MARK=$$-$(od -An -N8 -tx1 /dev/urandom | tr -d ' \n')"
cleanup() {
  # Whatever the session left running (nothing, when all goes well).
  leftover=$(grep -lzxF "$mark" /proc/[0-9]*/environ 2>/dev/null | cut -d/ -f3)
  # shellcheck disable=SC2086
  [ -n "$leftover" ] && kill -KILL $leftover 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  echo "--- standard output:"
  cat "$work/out"
  echo "--- standard error:"
  cat "$work/err"
  exit 1
}

mkdir -p "$work/data/dbus-1/services" "$work/runtime" "$work/home"
chmod 700 "$work/runtime"
# The session bus finds services under XDG_DATA_HOME.
cat >"$work/data/dbus-1/services/org.zorvaworks.test.Broken.service" <<'EOF'
[D-BUS Service]
Name=org.zorvaworks.test.Broken
Exec=/bin/sh -c "echo the test service cannot start >&2; exit 3"
EOF

cat >"$work/session.sh" <<'EOF'
echo "SpiRegistry daemon is running with well-known name - the command's own line"
echo "the command's own error line" >&2
bus=$(dbus-send --session --print-reply=literal --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress |
  tr -d ' \n')
[ -n "$bus" ] || exit 10
# The registry answers once it has taken its name, which is when it says so.
dbus-send --bus="$bus" --print-reply --dest=org.a11y.atspi.Registry /org/a11y/atspi/registry \
  org.freedesktop.DBus.Peer.Ping >/dev/null || exit 11
dbus-send --session --print-reply --dest=org.zorvaworks.test.Broken / org.freedesktop.DBus.Peer.Ping \
  >/dev/null 2>&1 && exit 12
exit 0
EOF

# Each output is read to its end: until the session and every daemon it started have closed it.
{
  {
    env -i PATH="$PATH" HOME="$work/home" XDG_DATA_HOME="$work/data" XDG_RUNTIME_DIR="$work/runtime" \
      "$mark" "$src/scripts/with-headless-session" "$work/keyring" sh "$work/session.sh"
    echo "$?" >"$work/status"
  } 2>&1 >&3 3>&- | cat >"$work/err"
} 3>&1 | cat >"$work/out"
status=$(cat "$work/status")
case "$status" in
  0) ;;
  10) fail "the session bus did not start the accessibility bus (is at-spi2-core installed?)" ;;
  11) fail "the accessibility bus did not start its registry" ;;
  12) fail "the failing test service answered" ;;
  *) fail "scripts/with-headless-session ended with $status" ;;
esac

for noise in "Failed to set fd limit" "Activating service name=" "Successfully activated service" \
  "SpiRegistry daemon is running with well-known name - org.a11y"; do
  grep -F "$noise" "$work/out" "$work/err" && fail "a daemon's routine note reached the caller (above)"
done
grep -q "^dbus-daemon\[[0-9]*\]: .*Activated service 'org.zorvaworks.test.Broken' failed: " "$work/err" ||
  fail "the bus's report of the failed service is missing"
grep -qx "the test service cannot start" "$work/err" || fail "the failed service's own error is missing"
grep -qx "SpiRegistry daemon is running with well-known name - the command's own line" "$work/out" ||
  fail "the command's own output did not reach the caller"
grep -qx "the command's own error line" "$work/err" || fail "the command's own errors did not reach the caller"
exit 0
