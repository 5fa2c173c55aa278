#!/bin/sh
# The front end's unit tests pass on a machine many times slower than a developer's: the tests of
# a damaged install record (a reinstall runs the whole job before the card changes) run on one
# processor beside busy loops that leave them a sixteenth of it. The share of that processor makes
# them slow, whatever the rest of the machine does, so Testing Library's own one-second wait fails
# here every time and the suite's limits must not.
#
#   vitest_on_a_slow_machine_test.sh UI_DIR
set -eu
ui=$1
SHARE=16

# The first processor this process may run on ("0-7", "2,5" or "3").
cpu=$(taskset -cp $$ | sed 's/.*: *//; s/[-,].*//')
loops=""
trap 'kill $loops 2>/dev/null' EXIT
trap 'exit 143' HUP INT TERM
i=1
while [ "$i" -lt "$SHARE" ]; do
  taskset -c "$cpu" sh -c 'while :; do :; done' &
  loops="$loops $!"
  i=$((i + 1))
done

cd "$ui"
taskset -c "$cpu" node_modules/.bin/vitest run src/library/ProductsView.test.tsx \
  -t "a damaged install record"
