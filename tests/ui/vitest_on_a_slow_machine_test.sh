#!/bin/sh
# The front end's unit tests pass on a machine many times slower than a developer's: the tests of
# a damaged install record (a reinstall runs the whole job before the card changes) run on one
# processor beside busy loops that leave them a sixteenth of it. The share of that processor makes
# them slow, whatever the rest of the machine does, so Testing Library's own one-second wait fails
# here every time and the suite's limits must not.
#
# The loops start once Vitest's worker runs (its set-up file writes the file named by
# HUB_VITEST_STARTED_FILE): Vitest gives a worker one fixed minute to start, which a sixteenth of
# a processor shared with a busy machine did not always give, and that limit is not the suite's.
#
#   vitest_on_a_slow_machine_test.sh UI_DIR
set -eu
ui=$1
SHARE=16
. "$(dirname "$0")/../support/patience.sh"

# The first processor this process may run on ("0-7", "2,5" or "3").
cpu=$(taskset -cp $$ | sed 's/.*: *//; s/[-,].*//')
started=$(mktemp -d)/started
loops=""
vitest=""
trap 'kill $loops $vitest 2>/dev/null; rm -rf "$(dirname "$started")"' EXIT
trap 'exit 143' HUP INT TERM

cd "$ui"
HUB_VITEST_STARTED_FILE=$started taskset -c "$cpu" node_modules/.bin/vitest run \
  src/library/ProductsView.test.tsx -t "a damaged install record" &
vitest=$!
# Until the worker runs, or Vitest has ended without one.
eventually sh -c 'test -e "$1" || ! kill -0 "$2" 2>/dev/null' _ "$started" "$vitest"

i=1
while [ "$i" -lt "$SHARE" ]; do
  taskset -c "$cpu" sh -c 'while :; do :; done' &
  loops="$loops $!"
  i=$((i + 1))
done

status=0
wait "$vitest" || status=$?
vitest=""
exit "$status"
