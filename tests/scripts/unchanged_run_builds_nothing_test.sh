#!/bin/sh
# A second scripts/run with nothing changed builds nothing: no search of the source folders finds
# a file the build made itself (which configured everything again), and the run's target has no
# step left to run (the front end was embedded again on every build). A change to a front-end
# source still reaches the executable. Asks Ninja only; nothing is built or touched.
#
#   unchanged_run_builds_nothing_test.sh SOURCE_DIR BUILD_DIR CMAKE NINJA
set -u
src=$1
build=$2
cmake=$3
ninja=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*"
  exit 1
}

# Every build first checks the CONFIGURE_DEPENDS searches again, and configures when one finds
# something new.
verify=$("$cmake" -P "$build/CMakeFiles/VerifyGlobs.cmake" 2>&1) || fail "the searches failed: $verify"
case "$verify" in
  *"GLOB mismatch"*) fail "a search of the sources finds other files than at configuration time" ;;
esac
if "$ninja" -C "$build" -t query ui-build.stamp >"$work/ui-inputs" 2>/dev/null; then
  grep -m 5 -F "$src/ui/dist/" "$work/ui-inputs" &&
    fail "the front end's build step reads its own output (above)"
  grep -m 5 -F "$src/ui/node_modules/" "$work/ui-inputs" &&
    fail "the front end's build step depends on files of the installed npm packages (above)"
fi

# The manifest under another name: Ninja would otherwise only plan to check the searches again
# (a dry run stops there), and never show what else it would do.
ln -s "$build/build.ninja" "$work/unchanged.ninja"
plan=$("$ninja" -C "$build" -f "$work/unchanged.ninja" -n -d explain hub_run 2>&1) ||
  fail "ninja could not plan the build: $plan"
case "$plan" in
  *"ninja: no work to do."*) ;;
  *) fail "a build with nothing changed would still do this:
$plan" ;;
esac

# What a change to the page does: every front-end source leads to the executable.
"$ninja" -C "$build" -t inputs src/zorva-hub >"$work/app-inputs" || fail "ninja could not list the inputs"
for file in $(find "$src/ui/src" -type f); do
  grep -qxF "$file" "$work/app-inputs" || fail "a change to $file would not reach the executable"
done
exit 0
