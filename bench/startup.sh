#!/usr/bin/env bash
# Start-up benchmark with the real front end against the floor of a bare page, run alternately on
# one virtual display:
#   - the application: time from process start to its "[ui/boot] render called" line;
#   - the floor (bench/startup_floor.cpp, built here): a bare GTK window with a WebKitGTK view that
#     loads one page from a custom scheme, whose module script posts one message; time to
#     "[floor] message received".
# Memory is the PSS summed over the process and its WebKit processes once the page has settled.
# The first pair warms the caches and is not counted. Prints every run, the medians and the ratios.
#   bench/startup.sh [path/to/zorva-hub] [runs]
# Environment: FLOOR_ARGS (default --app-settings: the floor draws the way the application does;
# empty for WebKit's defaults); any WEBKIT_* variable set here reaches both programs alike.
set -euo pipefail
cd "$(dirname "$0")/.."
app=${1:-build/release/src/zorva-hub}
runs=${2:-7}
floor_args=${FLOOR_ARGS---app-settings}
settle=${SETTLE_SECONDS:-3}
work=$(mktemp -d)
trap '[ -z "${xvfb_pid:-}" ] || kill "$xvfb_pid" 2>/dev/null || true; rm -rf "$work"' EXIT

[ -x "$app" ] || { echo "no application at $app (build it: cmake --preset release && cmake --build build/release --target zorva-hub)"; exit 1; }
floor="$work/startup_floor"
# shellcheck disable=SC2046
c++ -std=c++20 -O2 -Wall -Wextra -o "$floor" bench/startup_floor.cpp $(pkg-config --cflags --libs gtk+-3.0 webkit2gtk-4.1)

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 1 50); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(cat "$work/display")"

descendants() {
  local child
  for child in $(pgrep -P "$1" || true); do echo "$child"; descendants "$child"; done
}

pss_of_tree() {
  local total=0 pid kb
  for pid in "$1" $(descendants "$1"); do
    [ -r "/proc/$pid/smaps_rollup" ] || continue
    kb=$(awk '/^Pss:/ {print $2}' "/proc/$pid/smaps_rollup")
    total=$((total + ${kb:-0}))
  done
  echo "$total"
}

# stamp LINE FILE READY: copies standard input to FILE and writes the time at which LINE first
# arrived to READY. A blocking read and bash's own clock: no polling, no process per check.
stamp() {
  local line
  while IFS= read -r line; do
    printf '%s\n' "$line" >>"$2"
    if [[ ! -e $3 && $line == *"$1"* ]]; then echo "$EPOCHREALTIME" >"$3"; fi
  done
}

# measure NAME LINE COMMAND...: one start; appends "seconds kB" to $work/NAME.
measure() {
  local name=$1 line=$2 err="$work/$1.err" ready="$work/$1.ready" home="$work/home" pid start pss
  shift 2
  rm -rf "$home" "$err" "$ready"; mkdir -p "$home"
  start=$EPOCHREALTIME
  HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache" \
    XDG_RUNTIME_DIR="$home" "$@" 2> >(stamp "$line" "$err" "$ready") &
  pid=$!
  while [ ! -s "$ready" ]; do
    kill -0 "$pid" 2>/dev/null || { echo "$name ended early:"; cat "$err"; exit 1; }
    sleep 0.05
  done
  sleep "$settle"
  pss=$(pss_of_tree "$pid")
  kill "$pid"; wait "$pid" 2>/dev/null || true
  echo "$(echo "$(cat "$ready") - $start" | bc) $pss" >>"$work/$name"
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# shellcheck disable=SC2086
for run in $(seq 0 "$runs"); do
  measure app "[ui/boot] render called" "$app"
  measure floor "[floor] message received" "$floor" $floor_args
  if [ "$run" -eq 0 ]; then rm -f "$work/app" "$work/floor"; continue; fi
  read -r at am < <(tail -n 1 "$work/app")
  read -r ft fm < <(tail -n 1 "$work/floor")
  printf 'run %d: application %.3f s %d MB PSS | floor %.3f s %d MB PSS\n' "$run" "$at" $((am / 1024)) "$ft" $((fm / 1024))
done

app_time=$(cut -d' ' -f1 "$work/app" | median)
floor_time=$(cut -d' ' -f1 "$work/floor" | median)
app_mb=$(cut -d' ' -f2 "$work/app" | median | awk '{ printf "%.0f", $1 / 1024 }')
floor_mb=$(cut -d' ' -f2 "$work/floor" | median | awk '{ printf "%.0f", $1 / 1024 }')
echo "median over $runs runs (floor args: ${floor_args:-none})"
printf 'application: render called after %.3f s, %d MB PSS\n' "$app_time" "$app_mb"
printf 'floor:       message received after %.3f s, %d MB PSS\n' "$floor_time" "$floor_mb"
# PSS shares library pages with every process that maps them, other programs' WebKit included, so
# it moves with what else runs on the machine: the pairs, measured seconds apart, compare better.
pair_mb=$(paste -d' ' "$work/app" "$work/floor" | awk '{ print ($2 - $4) / 1024 }' | median)
pair_ratio=$(paste -d' ' "$work/app" "$work/floor" | awk '{ print $1 / $3 }' | median)
printf 'time ratio of the medians %.3f (goal <= 1.05); median of the pairs %.3f\n' \
  "$(echo "$app_time / $floor_time" | bc -l)" "$pair_ratio"
printf 'memory: difference of the medians %+d MB, median of the pairs %+.0f MB (goal <= +25 MB)\n' \
  $((app_mb - floor_mb)) "$pair_mb"
