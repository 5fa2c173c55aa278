#!/bin/sh
# scripts/run without a display, as a new user meets it: it says which virtual display the window
# is on, and the screenshot and x11vnc commands it prints work (x11vnc without error lines); the
# daemons it starts for the window (session and accessibility buses, the accessibility registry)
# and the stand-in add no routine notes to what it says. A TERM to scripts/run ends everything it
# started (the application and WebKit's helpers, the stand-in, Xvfb, the session bus, the keyring
# and whatever those started), and nothing else: an Xvfb it did not start survives. When the
# application ends by itself, the rest goes too.
#
#   run_stop_test.sh SOURCE_DIR BUILD_DIR
set -u
src=$1
build=$2
. "$(dirname "$0")/../support/patience.sh"
work=$(mktemp -d)
bystander=
run_pid=
vnc=
cleanup() {
  [ -n "$bystander" ] && kill "$bystander" 2>/dev/null
  [ -n "$vnc" ] && kill "$vnc" 2>/dev/null
  # A failed check leaves nothing behind either.
  [ -n "$run_pid" ] && kill -TERM "$run_pid" 2>/dev/null && eventually none_marked
  leftover=$(marked)
  # shellcheck disable=SC2086
  [ -n "$leftover" ] && kill -KILL $leftover 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  echo "--- scripts/run said:"
  cat "$work/run.err"
  echo "--- and on its standard output:"
  cat "$work/run.out" 2>/dev/null
  exit 1
}

# Every process started from here carries this test's own mark, whoever started it.
mark="HUB_STOP_TEST_MARK=$$-$(od -An -N8 -tx1 /dev/urandom | tr -d ' \n')"
marked() {
  grep -lzxF "$mark" /proc/[0-9]*/environ 2>/dev/null | cut -d/ -f3
}
none_marked() {
  [ -z "$(marked)" ]
}
marked_named() {
  for pid in $(marked); do
    name=$(cat "/proc/$pid/comm" 2>/dev/null) && echo "$pid $name"
  done
}

# Whether a child of the test has ended (gone, or a zombie not yet waited for), asking for two
# minutes at most: every wait of the test ends.
gone() {
  for _ in $(seq 1 1200); do
    case "$(ps -o stat= -p "$1")" in
      "" | Z*) return 0 ;;
    esac
    sleep 0.1
  done
  return 1
}

# A virtual display that is not the run's: it must survive.
Xvfb -displayfd 1 -screen 0 640x480x24 -nolisten tcp >"$work/bystander-display" 2>/dev/null &
bystander=$!

start_run() {
  # A runtime folder of its own: the program would otherwise hand over to any other instance the
  # same user runs (its single-instance guard lives there).
  mkdir -p "$work/home" "$work/runtime"
  chmod 700 "$work/runtime"
  : >"$work/run.err"
  env -i PATH="$PATH" HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime" HUB_RUN_BUILD=0 \
    HUB_RUN_BUILD_DIR="$build" HUB_RUN_DIR="$work/run" "$mark" "$src/scripts/run" </dev/null \
    2>"$work/run.err" >"$work/run.out" &
  run_pid=$!
  # Up once the window is on the display it names and WebKit's page process runs.
  display=
  eventually window_up || fail "the window did not come up (display '$display')"
}
window_up() {
  kill -0 "$run_pid" 2>/dev/null || fail "scripts/run ended early"
  [ -n "$display" ] ||
    display=$(sed -n 's/.*virtual X display \(:[0-9]*\) .*/\1/p' "$work/run.err" | head -n 1)
  [ -n "$display" ] && marked_named | grep -q WebKitWebProces &&
    DISPLAY=$display xdotool search --name '^ZORVA Hub$' >/dev/null 2>&1
}

# Waits for scripts/run to end (its status in run_status), then for the marked processes to go;
# what is left is in `left`.
end_of_run() {
  gone "$run_pid" || fail "scripts/run did not end"
  wait "$run_pid"
  run_status=$?
  run_pid=
  eventually none_marked
  left=$(marked_named)
}

start_run
started=$(marked_named)
for needed in zorva-hub devservice Xvfb dbus-daemon gnome-keyring-d; do
  echo "$started" | grep -q " $needed" || fail "no $needed among the run's processes: $started"
done
shot=$(sed -n 's/^A picture of it: //p' "$work/run.err" | head -n 1)
[ -n "$shot" ] || fail "no screenshot command printed"
(cd "$work" && timeout 120 sh -c "$shot") || fail "the printed command failed: $shot"
[ -s "$work/zorva-hub.png" ] || fail "the printed command made no picture: $shot"

# The printed way to watch it live starts cleanly and serves the display on the loopback.
watch=$(sed -n 's/^To watch it live: \(.*\), then a VNC viewer.*/\1/p' "$work/run.err" | head -n 1)
[ -n "$watch" ] || fail "no x11vnc command printed"
sh -c "exec $watch" >"$work/x11vnc.log" 2>&1 &
vnc=$!
port=
vnc_listens_or_ended() {
  port=$(sed -n 's/^PORT=\([0-9]*\)$/\1/p' "$work/x11vnc.log")
  [ -n "$port" ] || ! kill -0 "$vnc" 2>/dev/null
}
eventually vnc_listens_or_ended
# shellcheck disable=SC2016
banner=$([ -n "$port" ] && timeout "$PATIENCE" bash -c 'exec 3<>"/dev/tcp/127.0.0.1/$1" && head -c 4 <&3' sh "$port")
kill "$vnc" 2>/dev/null
gone "$vnc" || fail "x11vnc did not end on TERM"
wait "$vnc"
vnc=
[ "$banner" = "RFB " ] || fail "the printed x11vnc command serves no VNC on port '$port': $watch
$(cat "$work/x11vnc.log")"
grep -m 3 -E 'rfbListenOn|getaddrinfo' "$work/x11vnc.log" &&
  fail "the printed x11vnc command starts with errors (above): $watch"

# The window's accessibility registry is up, and has said so to whatever it writes to: it answers
# only once it has taken its name, which is when it says it runs.
a11y=
for _ in $(seq 1 300); do
  a11y=$(DISPLAY=$display xprop -root AT_SPI_BUS 2>/dev/null | sed -n 's/^AT_SPI_BUS(STRING) = "\(.*\)"$/\1/p')
  [ -n "$a11y" ] && break
  sleep 0.1
done
[ -n "$a11y" ] || fail "the window's accessibility bus did not start"
timeout 60 dbus-send --bus="$a11y" --print-reply --dest=org.a11y.atspi.Registry /org/a11y/atspi/registry \
  org.freedesktop.DBus.Peer.Ping >/dev/null || fail "the accessibility registry does not answer"

kill -TERM "$run_pid"
end_of_run
[ -z "$left" ] || fail "left running after TERM: $left"
[ "$run_status" -eq 143 ] || fail "scripts/run ended with $run_status after TERM, not 143"
kill -0 "$bystander" 2>/dev/null || fail "an Xvfb that scripts/run did not start was stopped"
for noise in "Failed to set fd limit" "Activating service name=" "Successfully activated service" \
  "SpiRegistry daemon is running" "devservice listening on"; do
  grep -F "$noise" "$work/run.err" "$work/run.out" && fail "scripts/run passed on a routine note (above)"
done

# The application ends by itself (as when its window is closed): the rest goes too.
start_run
app=$(marked_named | sed -n 's/ zorva-hub$//p' | head -n 1)
kill -TERM "$app"
end_of_run
[ -z "$left" ] || fail "left running after the application ended: $left"
kill -0 "$bystander" 2>/dev/null || fail "an Xvfb that scripts/run did not start was stopped"
exit 0
