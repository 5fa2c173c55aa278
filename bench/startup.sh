#!/usr/bin/env bash
# Start-up benchmark with the real front end against two floors, run in turn on one virtual
# display:
#   - the application: time from process start to its "[ui/boot] render called" line;
#   - the front-end floor (bench/startup_floor.cpp, built here): a bare GTK window with a WebKitGTK
#     view serving the same built front end (ui/dist) from a custom scheme, with a bridge that only
#     posts each call; time to "[floor] render called";
#   - the one-line floor: the same window serving one page whose module script posts one message;
#     time to "[floor] message received".
# Memory is the PSS summed over the process and its WebKit processes once the page has settled.
# The first round warms the caches and is not counted. Prints every round, the medians and the
# ratios of the medians (no best-of).
#   bench/startup.sh [path/to/zorva-hub] [runs]
# Environment: FLOOR_ARGS (default --app-settings: the floors draw the way the application does;
# empty for WebKit's defaults); FRONT_END (default ui/dist, the front end the build embeds);
# REFERENCE_APP (another build of the application, e.g. an earlier commit's, measured in the same
# rounds and reported beside it); any WEBKIT_* variable set here reaches every program alike.
set -euo pipefail
cd "$(dirname "$0")/.."
app=${1:-build/release/src/zorva-hub}
runs=${2:-7}
floor_args=${FLOOR_ARGS---app-settings}
front_end=${FRONT_END:-ui/dist}
reference_app=${REFERENCE_APP:-}
settle=${SETTLE_SECONDS:-3}
work=$(mktemp -d)
trap '[ -z "${xvfb_pid:-}" ] || kill "$xvfb_pid" 2>/dev/null || true; rm -rf "$work"' EXIT

# The release preset needs an origin and a key; start-up never reaches the service, so any will do.
[ -x "$app" ] || { echo "no application at $app; build it with:"
  echo "  cmake --preset release -DHUB_BACKEND_BASE_URL=https://startup-benchmark-origin.example -DHUB_BACKEND_API_KEY=startup-benchmark && cmake --build build/release --target zorva-hub"
  exit 1; }
[ -f "$front_end/index.html" ] || { echo "no built front end in $front_end (the release build makes it)"; exit 1; }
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
  measure front "[floor] render called" "$floor" $floor_args --front-end "$front_end"
  measure bare "[floor] message received" "$floor" $floor_args
  [ -z "$reference_app" ] || measure reference "[ui/boot] render called" "$reference_app"
  if [ "$run" -eq 0 ]; then rm -f "$work/app" "$work/front" "$work/bare" "$work/reference"; continue; fi
  read -r at am < <(tail -n 1 "$work/app")
  read -r ft fm < <(tail -n 1 "$work/front")
  read -r bt bm < <(tail -n 1 "$work/bare")
  printf 'run %d: application %.3f s %d MB | front-end floor %.3f s %d MB | one-line floor %.3f s %d MB' \
    "$run" "$at" $((am / 1024)) "$ft" $((fm / 1024)) "$bt" $((bm / 1024))
  if [ -n "$reference_app" ]; then
    read -r rt rmb < <(tail -n 1 "$work/reference")
    printf ' | reference %.3f s %d MB' "$rt" $((rmb / 1024))
  fi
  echo
done

time_of() { cut -d' ' -f1 "$work/$1" | median; }
mb_of() { cut -d' ' -f2 "$work/$1" | median | awk '{ printf "%.0f", $1 / 1024 }'; }
# PSS shares library pages with every process that maps them, other programs' WebKit included, so
# it moves with what else runs on the machine: the rounds, measured seconds apart, compare better.
pair_mb() { paste -d' ' "$work/$1" "$work/$2" | awk '{ print ($2 - $4) / 1024 }' | median; }
pair_ratio() { paste -d' ' "$work/$1" "$work/$2" | awk '{ print $1 / $3 }' | median; }

app_time=$(time_of app)
app_mb=$(mb_of app)
echo "medians over $runs rounds (floor args: ${floor_args:-none})"
printf 'application:     render called after %.3f s, %d MB PSS\n' "$app_time" "$app_mb"
if [ -n "$reference_app" ]; then
  printf 'reference application (%s): render called after %.3f s, %d MB PSS\n' "$reference_app" \
    "$(time_of reference)" "$(mb_of reference)"
fi
for floor_name in front bare; do
  floor_time=$(time_of "$floor_name")
  floor_mb=$(mb_of "$floor_name")
  if [ "$floor_name" = front ]; then label='front-end floor'; goals=' (goals: time <= 1.02, memory <= +25 MB)'; else label='one-line floor '; goals=''; fi
  printf '%s: ready after %.3f s, %d MB PSS\n' "$label" "$floor_time" "$floor_mb"
  for name in app ${reference_app:+reference}; do
    printf '  %s against it: time ratio of the medians %.3f, median of the rounds %.3f; memory %+d MB, median of the rounds %+.0f MB%s\n' \
      "$name" "$(echo "$(time_of "$name") / $floor_time" | bc -l)" "$(pair_ratio "$name" "$floor_name")" \
      $(($(mb_of "$name") - floor_mb)) "$(pair_mb "$name" "$floor_name")" "$goals"
  done
done
