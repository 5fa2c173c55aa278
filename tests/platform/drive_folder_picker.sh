#!/bin/sh
# Opens the real folder picker through the desktop probe on a private Xvfb display inside its own
# session bus, then answers it from the keyboard with xdotool.
#
#   drive_folder_picker.sh PROBE WORK_DIR TITLE ANSWER
#
# ANSWER is a folder path, typed into the picker's location bar, or "cancel". Prints the picker
# window's title as "TITLE <title>", then the probe's own line.
set -u
PROBE=$1 WORK=$2 TITLE=$3 ANSWER=$4

Xvfb -displayfd 5 -screen 0 1280x1024x24 -nolisten tcp 5>"$WORK/display" 2>"$WORK/xvfb.log" &
XVFB=$!
trap 'kill $XVFB 2>/dev/null' EXIT
tries=0
while [ ! -s "$WORK/display" ]; do
  tries=$((tries + 1))
  [ $tries -gt 200 ] && { echo "Xvfb did not start"; exit 1; }
  sleep 0.05
done
DISPLAY=:$(cat "$WORK/display")
export DISPLAY

dbus-run-session -- "$PROBE" pick "$TITLE" >"$WORK/probe.out" 2>"$WORK/probe.err" &
PROBE_PID=$!

# The dialog's name without the question mark, which xdotool would read as a pattern.
WINDOW=$(timeout 30 xdotool search --sync --name "$(printf %s "$TITLE" | tr -d '?')" | head -n1)
[ -n "$WINDOW" ] || { echo "no picker window"; kill $PROBE_PID; exit 1; }
echo "TITLE $(xdotool getwindowname "$WINDOW")"
# There is no window manager: give the dialog the focus ourselves.
xdotool windowfocus --sync "$WINDOW"
sleep 0.3
if [ "$ANSWER" = cancel ]; then
  xdotool key Escape
else
  # Leave the recent-files view first: the location bar only selects inside a folder view.
  xdotool key alt+Home
  sleep 0.3
  xdotool key ctrl+l
  sleep 0.3
  xdotool type --delay 5 "$ANSWER"
  sleep 0.3
  xdotool key Return
fi
timeout 30 sh -c "while kill -0 $PROBE_PID 2>/dev/null; do sleep 0.05; done"
kill $PROBE_PID 2>/dev/null
wait $PROBE_PID
cat "$WORK/probe.out"
