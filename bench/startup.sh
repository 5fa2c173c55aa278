#!/usr/bin/env bash
# Start-up benchmark with the real front end: time from process start to the
# "[ui/boot] render called" line, and total memory (PSS summed over the application's process and
# its WebKit processes) once the page has settled. Runs on a virtual display; the first run warms
# the caches and is not counted.
#   bench/startup.sh [path/to/zorva-hub] [runs]
set -euo pipefail
cd "$(dirname "$0")/.."
app=${1:-build/dev/src/zorva-hub}
runs=${2:-5}
work=$(mktemp -d)
trap 'kill ${xvfb_pid:-0} 2>/dev/null || true; rm -rf "$work"' EXIT

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 1 50); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(cat "$work/display")"

descendants() {
  local child
  for child in $(pgrep -P "$1" || true); do echo "$child"; descendants "$child"; done
}

pss_of_tree() {
  local total=0 pid
  for pid in "$1" $(descendants "$1"); do
    [ -r "/proc/$pid/smaps_rollup" ] || continue
    kb=$(awk '/^Pss:/ {print $2}' "/proc/$pid/smaps_rollup")
    total=$((total + ${kb:-0}))
  done
  echo "$total"
}

for run in $(seq 0 "$runs"); do
  home="$work/home$run"; mkdir -p "$home"
  start=$(date +%s.%N)
  HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache" \
    XDG_RUNTIME_DIR="$home" "$app" 2>"$work/err$run" &
  pid=$!
  while ! grep -q "\[ui/boot\] render called" "$work/err$run" 2>/dev/null; do
    kill -0 "$pid" 2>/dev/null || { echo "the application ended early:"; cat "$work/err$run"; exit 1; }
    sleep 0.005
  done
  ready=$(date +%s.%N)
  sleep 3
  pss=$(pss_of_tree "$pid")
  kill "$pid"; wait "$pid" 2>/dev/null || true
  if [ "$run" -gt 0 ]; then
    printf 'run %d: render called after %.3f s, %d MB PSS\n' "$run" "$(echo "$ready - $start" | bc)" $((pss / 1024))
  fi
done
