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
. "$(dirname "$0")/../support/patience.sh"

Xvfb -displayfd 5 -screen 0 1280x1024x24 -nolisten tcp 5>"$WORK/display" 2>"$WORK/xvfb.log" &
XVFB=$!
trap 'kill $XVFB 2>/dev/null' EXIT
eventually test -s "$WORK/display" || { echo "Xvfb did not start"; exit 1; }
DISPLAY=:$(cat "$WORK/display")
export DISPLAY

dbus-run-session -- "$PROBE" pick "$TITLE" >"$WORK/probe.out" 2>"$WORK/probe.err" &
PROBE_PID=$!

# The dialog's name without the question mark, which xdotool would read as a pattern.
WINDOW=$(timeout "$PATIENCE" xdotool search --sync --name "$(printf %s "$TITLE" | tr -d '?')" | head -n1)
[ -n "$WINDOW" ] || { echo "no picker window"; kill $PROBE_PID; exit 1; }
echo "TITLE $(xdotool getwindowname "$WINDOW")"
# There is no window manager: give the dialog the focus ourselves. From then on the keys reach the
# picker in order, each handled before the next: they need no pauses.
xdotool windowfocus --sync "$WINDOW"
if [ "$ANSWER" = cancel ]; then
  xdotool key Escape
else
  # Leave the recent-files view first: the location bar only selects inside a folder view.
  xdotool key alt+Home
  xdotool key ctrl+l
  xdotool type --delay 5 "$ANSWER"
  xdotool key Return
fi
probe_ended() { ! kill -0 "$PROBE_PID" 2>/dev/null; }
eventually probe_ended
kill $PROBE_PID 2>/dev/null
wait $PROBE_PID
cat "$WORK/probe.out"
